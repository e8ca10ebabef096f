/*
 * Builds complete HTML documents as strings. Each page function puts together its body, and
 * frame() wraps it with the title and the shared style sheet; the news and store pages also begin
 * with header(), which shows the navigation and the sign-in state. Both stores come from one
 * routine, storePage(), whose buttons call a script that hands the download to the embedding
 * program. Article texts are compiled in and inserted as markup, while item, account and request
 * texts pass through escapeHtml() first. No state is kept between calls except the constant
 * article list.
 */
#include "Pages.h"

#include <cstdio>
#include <vector>

namespace
{
    // Class names here are tied to code further down: header() sets "on" for the current link, and
    // the page scripts switch className between "hint" and "hint ok". Rename a class in both
    // places or the styling is silently lost.
    const char* const style = R"(<style>
body { margin: 0; font-family: "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC", sans-serif;
       background: #f4f5f7; color: #222; font-size: 14px; }
header { background: #2b2f3a; color: #fff; padding: 10px 16px; display: flex; align-items: center; gap: 18px; }
header .brand { font-weight: bold; font-size: 16px; }
header a { color: #cfd6e6; text-decoration: none; }
header a.on { color: #ffd700; }
header .who { margin-left: auto; color: #9aa3b5; font-size: 12px; }
main { padding: 12px 16px; }
.card { background: #fff; border-radius: 6px; padding: 10px 14px; margin-bottom: 10px;
        box-shadow: 0 1px 2px rgba(0,0,0,0.08); }
.card h3 { margin: 0 0 4px 0; font-size: 15px; }
.meta { color: #888; font-size: 12px; }
.row { display: flex; align-items: center; gap: 12px; }
.row .text { flex: 1; }
button, .button { background: #3a7bd5; color: #fff; border: 0; border-radius: 4px; padding: 6px 16px;
                  font-size: 14px; cursor: pointer; font-family: inherit; }
button:hover { background: #2f68b8; }
.hint { color: #b35c00; font-size: 13px; min-height: 18px; }
.ok { color: #2a8a2a; }
input[type=text], input[type=password] { width: 100%; box-sizing: border-box; padding: 7px; font-size: 14px;
       border: 1px solid #ccd; border-radius: 4px; font-family: inherit; }
label { display: block; margin: 10px 0 4px 0; }
</style>)";

    // The title is escaped here, so callers pass plain text; one escaped beforehand would show
    // "&amp;" where "&" was meant. The body is inserted as it stands and must already be finished
    // markup.
    std::string frame (const std::string& title, const std::string& body)
    {
        return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + Pages::escapeHtml (title)
             + "</title>" + style + "</head><body>" + body + "</body></html>";
    }

    std::string who (const std::optional<AccountDatabase::Account>& account)
    {
        // An empty account means a visitor who is not signed in; the nickname is read only when
        // there is one.
        if (account)
            return "<span class=\"who\">已登录:" + Pages::escapeHtml (account->nickname) + "</span>";
        return "<span class=\"who\">未登录</span>";
    }

    // The link whose path equals current exactly gets the "on" class; any other value of current
    // highlights nothing. Paths and link texts are literals from this function, so they are joined
    // without escaping.
    std::string header (const std::string& current, const std::optional<AccountDatabase::Account>& account)
    {
        const auto link = [&current] (const std::string& path, const std::string& text)
        {
            return "<a href=\"" + path + "\"" + (path == current ? " class=\"on\"" : "") + ">" + text + "</a>";
        };
        return "<header><span class=\"brand\">Zuvtone</span>" + link ("/news", "新闻") + link ("/store/sounds", "音效商店")
             + link ("/store/effects", "效果商店") + who (account) + "</header>";
    }

    // One news entry. news() and article() insert these texts without escaping, so each must be
    // valid HTML; body brings its own paragraph tags.
    struct Article
    {
        const char* title;
        const char* date;
        const char* summary;
        const char* body;
    };

    // The position in this list is the article's public number: the first entry is
    // /news/article/1. Adding an entry anywhere but at the end renumbers those after it, and links
    // already handed out then open another article. The list is built on the first call, and later
    // calls return the same object.
    const std::vector<Article>& articles()
    {
        static const std::vector<Article> list {
            { "Zuvtone 1.0 正式发布", "2026-12-01",
              "麦克风效果机架、喝彩音效板、虚拟声卡与录音棚,一个程序全部搞定。",
              "<p>Zuvtone 1.0 今天正式发布。它把麦克风的声音送进效果机架,与电脑播放的音乐混合后交给虚拟声卡,"
              "直播和聊天软件直接录制即可。</p><p>同时提供喝彩音效板(支持全局快捷键)、效果库、三轨录音棚。"
              "欢迎下载体验,并在商店中获取更多音效与效果。</p>" },
            { "音效商店上新:掌声、欢呼与鞭炮", "2026-12-08",
              "新增四款喝彩音效,登录后即可一键下载到音效板。",
              "<p>音效商店新增掌声、欢呼声、哨声和鞭炮声。在商店页面点击“下载”,选择分类,"
              "音效就会出现在音效板上,可以设置快捷键随时播放。</p>" },
            { "直播小技巧:用闪避让说话更清楚", "2026-12-10",
              "说话时音乐自动变小,停下来音乐再回来。",
              "<p>打开“闪避”后,你一开口,背景音乐就会自动压低;停止说话,音乐慢慢恢复。"
              "配合“立体声混音”,观众既能听到音乐,也能听清你说的每一句话。</p>" },
            { "效果商店:带插件的效果一键安装", "2026-12-12",
              "需要插件的效果,下载时会自动安装经过签名验证的插件。",
              "<p>效果商店里的部分效果需要额外的插件。下载这类效果时,程序会同时下载插件,"
              "并先验证服务的签名,验证不通过的插件不会写入磁盘。</p>" },
        };
        return list;
    }

    std::string sizeText (std::size_t bytes)
    {
        // The unit is always KB: 1536 bytes give "1.5 KB" and 1048576 give "1024.0 KB". snprintf
        // gets the buffer size, so a longer text would be cut and not overrun the array.
        char text[32];
        std::snprintf (text, sizeof text, "%.1f KB", (double) bytes / 1024.0);
        return text;
    }

    /** The download script: store pages hand the request to the program through
        window.DownSomething(kind, name, contentBase); kinds are decimal texts. */
    std::string downloadScript (bool signedIn)
    {
        // The C++ flag becomes a JavaScript literal, so the page keeps the sign-in state it was
        // built with until it is loaded again. down() first tests that flag, then whether the
        // embedding program has supplied window.DownSomething, which a normal browser lacks. The
        // dataset values arrive with their HTML escapes already undone by the browser, so the
        // program gets the plain item name. The final hint says that the request was handed over,
        // not that the download has finished.
        return std::string ("<script>\n"
            "const signedIn = ") + (signedIn ? "true" : "false") + ";\n"
            "function down(button) {\n"
            "  const hint = document.getElementById('hint');\n"
            "  if (!signedIn) { hint.textContent = '请先登录,登录后即可下载。'; return; }\n"
            "  if (typeof window.DownSomething !== 'function') { hint.textContent = '请在 Zuvtone 程序中打开此页面下载。'; return; }\n"
            "  window.DownSomething(button.dataset.kind, button.dataset.name, location.origin);\n"
            "  hint.textContent = '已加入下载:' + button.dataset.title;\n"
            "}\n"
            "</script>";
    }

    // Shared by both stores. path selects the highlighted link and is where the sign-in page
    // returns to; kind travels through data-kind to DownSomething; isEffect adds the plug-in note
    // to each item. title is inserted unescaped in the heading, so it has to be a literal.
    std::string storePage (const std::string& path, const std::string& title, const std::string& kind,
                           const std::vector<ServiceStore::Item>& items, const std::optional<AccountDatabase::Account>& account,
                           bool isEffect)
    {
        std::string body = header (path, account) + "<main><h2>" + title + "</h2>";
        if (! account)
            body += "<p class=\"hint\">下载前请先登录(点击左上角头像,或 <a href=\"/win-login?next=" + path + "\">在此登录</a>)。</p>";
        // down() looks this element up by its id and writes into it, so it must be there even
        // while empty. The sign-in note above has only the class, which keeps the id unique.
        body += "<p id=\"hint\" class=\"hint\"></p>";

        for (const auto& item : items)
        {
            // Stays empty for sounds, whose line then shows just the size. An effect gets " · "
            // and either the no-plug-in note or its plug-in names joined by "、", with no separator
            // before the first.
            std::string plugins;
            if (isEffect)
            {
                plugins = "无需插件";
                if (! item.plugins.empty())
                {
                    plugins = "需要插件:";
                    for (std::size_t i = 0; i < item.plugins.size(); ++i)
                        plugins += (i > 0 ? "、" : "") + Pages::escapeHtml (item.plugins[i]);
                }
                plugins = " · " + plugins;
            }
            // Item texts are escaped inside the attributes too, because a double quote in a name
            // would otherwise end data-name early and cut off the value passed to the program.
            body += "<div class=\"card row\"><div class=\"text\"><h3>" + Pages::escapeHtml (item.title) + "</h3><div>"
                  + Pages::escapeHtml (item.description) + "</div><div class=\"meta\">" + sizeText (item.fileSize) + plugins
                  + "</div></div><button data-kind=\"" + kind + "\" data-name=\"" + Pages::escapeHtml (item.name)
                  + "\" data-title=\"" + Pages::escapeHtml (item.title) + "\" onclick=\"down(this)\">下载</button></div>";
        }

        return frame (title, body + "</main>" + downloadScript (account.has_value()));
    }
}

// Makes text fit for element content and for attributes in either kind of quotes. The input is
// read once and the result is never scanned again, so a&lt;b typed by a user comes out as
// a&amp;lt;b and is displayed as typed. For the same reason a text must be escaped exactly once.
// Bytes of multi-byte UTF-8 characters are all above 127, so they match no case and pass
// unchanged.
std::string Pages::escapeHtml (const std::string& text)
{
    std::string out;
    // A lower bound only, since each escape makes the output longer; the string still grows when
    // needed.
    out.reserve (text.size());
    for (const char c : text)
    {
        switch (c)
        {
            case '&':  out += "&amp;"; break;
            case '<':  out += "&lt;"; break;
            case '>':  out += "&gt;"; break;
            case '"':  out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:   out += c;
        }
    }
    return out;
}

std::string Pages::news (const std::optional<AccountDatabase::Account>& account)
{
    std::string body = header ("/news", account) + "<main>";
    // Counts from 1 in list order, matching the numbers that article() accepts.
    int number = 1;
    for (const auto& a : articles())
    {
        body += std::string ("<div class=\"card\"><h3>") + a.title + "</h3><div class=\"meta\">" + a.date + "</div><p>"
              + a.summary + "</p><a href=\"/news/article/" + std::to_string (number++)
              + "\" target=\"_blank\">阅读全文</a></div>";
    }
    body += "<div class=\"card\"><h3>商店</h3><p>更多喝彩音效和机架效果:</p>"
            "<a href=\"/store/sounds\">去音效商店</a> · <a href=\"/store/effects\">去效果商店</a></div></main>";
    return frame ("Zuvtone 新闻", body);
}

std::optional<std::string> Pages::article (int number)
{
    // With the four entries above, 1 to 4 are valid while 0, 5 and negative numbers give no page.
    // The test has to come before the index below, where 0 - 1 would wrap to a huge unsigned
    // value.
    if (number < 1 || number > (int) articles().size())
        return std::nullopt;
    const auto& a = articles()[(std::size_t) number - 1];
    return frame (a.title, std::string ("<main><div class=\"card\"><h2>") + a.title + "</h2><div class=\"meta\">" + a.date
                           + "</div>" + a.body + "</div></main>");
}

std::string Pages::soundStore (const ServiceStore& store, const std::optional<AccountDatabase::Account>& account)
{
    // The path must equal the one in header(), or the link loses its highlight. "1" is the kind
    // the page script hands to the program for a sound; the effect store uses "2".
    return storePage ("/store/sounds", "音效商店", "1", store.sounds(), account, false);
}

std::string Pages::effectStore (const ServiceStore& store, const std::optional<AccountDatabase::Account>& account)
{
    return storePage ("/store/effects", "效果商店", "2", store.effects(), account, true);
}

// The script posts the form itself. Without preventDefault() the browser would submit it as a GET
// and put the password in the page's address. Only status 200 counts as success; 401 gets its own
// message and other codes are shown as numbers. window.NativeLogin, present only inside a program
// that supplies it, is called before location.href changes, because navigating leaves this page.
// An empty next is false in JavaScript, so the page then stays open.
std::string Pages::login (const std::string& next)
{
    const std::string body = R"(<main style="padding: 18px 24px;">
<h2 style="margin-top: 4px;">登录 Zuvtone</h2>
<form id="form">
<label for="name">用户名</label><input type="text" id="name" name="name" autocomplete="username" required>
<label for="password">密码</label><input type="password" id="password" name="password" autocomplete="current-password" required>
<label style="margin: 12px 0;"><input type="checkbox" id="remember" name="remember" checked> 记住我</label>
<button type="submit" id="submit" style="width: 100%;">登录</button>
</form>
<p id="hint" class="hint"></p>
</main>
<script>
const next = ")" + escapeHtml (next) + R"(";
document.getElementById('form').addEventListener('submit', async (event) => {
  event.preventDefault();
  const hint = document.getElementById('hint');
  const name = document.getElementById('name').value;
  const password = document.getElementById('password').value;
  const remember = document.getElementById('remember').checked ? 'on' : '';
  hint.className = 'hint';
  hint.textContent = '正在登录…';
  let reply;
  try {
    reply = await fetch('/win-login', { method: 'POST', credentials: 'same-origin',
      body: new URLSearchParams({ name: name, password: password, remember: remember }) });
  } catch (e) {
    hint.textContent = '无法连接服务,请稍后再试。';
    return;
  }
  if (reply.status !== 200) {
    hint.textContent = reply.status === 401 ? '用户名或密码错误。' : '登录失败(' + reply.status + ')。';
    return;
  }
  hint.className = 'hint ok';
  hint.textContent = '登录成功!';
  if (typeof window.NativeLogin === 'function')
    window.NativeLogin(name, password, remember);
  if (next)
    location.href = next;
});
</script>)";
    return frame ("登录", body);
}

std::string Pages::topUp (const std::string& requestedId, const std::optional<AccountDatabase::Account>& account)
{
    std::string body = "<main><h2>充值VIP</h2>";
    // The page is shown only to the account it was requested for; being signed in under another
    // name gives the same refusal as not being signed in. The empty test comes first so that
    // account->name is never read from an empty optional, and the code below relies on account
    // being set.
    if (! account || account->name != requestedId)
    {
        body += "<p class=\"hint\">账号 " + escapeHtml (requestedId) + " 未登录,请先登录后再充值。</p></main>";
        return frame ("充值VIP", body);
    }

    // The columns are the kind, the heading and the description. The kind is posted to /vip2 by
    // the button and uses the same texts that vipKind is compared with below, so the two must stay
    // in step.
    static const char* const kinds[][3] = {
        { "1", "VIP会员", "解锁全部音效与效果" },
        { "2", "年费VIP", "VIP等级每次提升一级" },
        { "3", "SVIP", "超级会员,专属标识" },
    };

    // An empty or unknown vipKind keeps this text. Only kind "2" shows a level: with vipNumber 3
    // it reads "年费VIP 3级".
    std::string state = "未开通";
    if (account->vipKind == "1")      state = "VIP会员";
    else if (account->vipKind == "2") state = "年费VIP " + std::to_string (account->vipNumber) + "级";
    else if (account->vipKind == "3") state = "SVIP";

    body += "<p>账号:" + escapeHtml (account->name) + "(" + escapeHtml (account->nickname) + ") · 当前:" + state + "</p>"
            "<p class=\"meta\">演示服务:开通不收取任何费用。</p><p id=\"hint\" class=\"hint\"></p>";
    for (const auto& k : kinds)
        body += std::string ("<div class=\"card row\"><div class=\"text\"><h3>") + k[1] + "</h3><div class=\"meta\">" + k[2]
              + "</div></div><button data-kind=\"" + k[0] + "\" onclick=\"buy(this)\">开通</button></div>";
    // buy() posts just the kind; the account name is not in the request body, and the browser adds
    // the cookies of this origin. The state shown above is not refreshed after a success, as it
    // was written when the page was built.
    body += R"(</main><script>
async function buy(button) {
  const hint = document.getElementById('hint');
  const reply = await fetch('/vip2', { method: 'POST', credentials: 'same-origin',
                                       body: new URLSearchParams({ kind: button.dataset.kind }) });
  hint.className = reply.status === 200 ? 'hint ok' : 'hint';
  hint.textContent = reply.status === 200 ? '开通成功!关闭此窗口后生效。' : '开通失败(' + reply.status + ')。';
}
</script>)";
    return frame ("充值VIP", body);
}

// Supplies only the text of the page; the HTTP status has to be set by the caller.
std::string Pages::notFound()
{
    return frame ("404", "<main><h2>404</h2><p>页面不存在。</p><a href=\"/news\">返回新闻</a></main>");
}
