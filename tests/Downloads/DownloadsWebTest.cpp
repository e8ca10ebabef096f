// The download manager against the reference web service over real HTTP on
// loopback (started by the test environment), and against a small scripted
// server of the test's own for replies the real service never gives.

#include "App/ArtWork.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"
#include "App/ServiceConfig.h"
#include "CheerBoard/SoundLibrary.h"
#include "Downloads/DownRecordFile.h"
#include "Downloads/DownloadJob.h"
#include "Downloads/UI/DownloadPanel.h"
#include "CheerBoard/UI/LocalSoundPanel.h"
#include "Rack/UI/effect_list.h"
#include "Downloads/UI/SelectCategoryDialog.h"
#include "Rack/RackTestHelpers.h"
#include "ZipFixtures.h"
#include "support/MessageLoop.h"
#include "support/ModalDialogs.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <future>

namespace
{
    // juce::String expects plain ASCII from a char pointer, so the Chinese names in these tests
    // have to be converted explicitly.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Empty when the variable is not set, which the fixtures assert against before they use the
    // service.
    juce::String serviceUrl() { return juce::SystemStats::getEnvironmentVariable ("ZUV_SERVICE_URL", {}); }

    juce::MemoryBlock publicKey()
    {
        juce::MemoryBlock key;
        // The environment holds the key as hex text; an unset variable yields an empty block.
        key.loadFromHexString (juce::SystemStats::getEnvironmentVariable ("ZUV_SERVICE_PUBKEY", {}));
        return key;
    }

    // Signs in with the demo account as the sign-in page would, and returns "Cookie:name=value".
    juce::String signIn()
    {
        juce::StringPairArray headers;
        int status = 0;
        auto url = juce::URL (serviceUrl() + "/win-login")
                       .withParameter ("name", juce::SystemStats::getEnvironmentVariable ("ZUV_SERVICE_USER", {}))
                       .withParameter ("password", juce::SystemStats::getEnvironmentVariable ("ZUV_SERVICE_PASSWORD", {}));
        // The parameters go into the POST body as a form, not into the address.
        auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                                 .withResponseHeaders (&headers).withStatusCode (&status));
        // No connection or a status other than 200 gives an empty string, which fails the prefix
        // check in ServiceFixture.
        if (stream == nullptr || status != 200)
            return {};
        for (const auto& key : headers.getAllKeys())
            if (key.equalsIgnoreCase ("Set-Cookie"))
                for (const auto& line : juce::StringArray::fromLines (headers[key]))
                    if (line.contains ("beegosessionID="))
                        return "Cookie:" + line.fromFirstOccurrenceOf ("beegosessionID", true, false).upToFirstOccurrenceOf (";", false, false);
        return {};
    }

    // The public key is the real service's even when the site is a scripted server. Genuine
    // replies replayed by realReply() therefore still verify, and replies signed otherwise do not.
    // The cookie is captured by value, so the context may outlive the caller's string.
    DownloadJob::Context contextFor (const juce::File& folder, const juce::String& cookie, const juce::String& site = serviceUrl())
    {
        DownloadJob::Context context;
        context.programFolder = folder;
        context.serviceAddress = site;
        context.cookieHeader = [cookie] { return cookie; };
        context.publicKey = publicKey();
        return context;
    }

    // In these tests kind 1 is a sound and kind 2 an effect. The directory is the category folder
    // the download goes into, and contentBase is the service that provides it.
    DownloadItem item (int kind, const char* name, const char* dir, const juce::String& contentBase = serviceUrl())
    {
        auto i = DownloadItem::create (kind, utf8 (name), contentBase);
        i.dir = utf8 (dir);
        return i;
    }

    /** A scripted HTTP server on loopback: answers each path with a fixed reply
        and keeps every raw request it received; or (hanging) accepts every
        connection and never answers, as a service that hangs. */
    class ScriptedServer : private juce::Thread
    {
    public:
        // Each line in extraHeaders must end with its own CRLF, since run() writes the text
        // directly before the blank line that ends the headers.
        struct Reply { int status = 200; juce::MemoryBlock body; juce::String extraHeaders; };
        enum Mode { answering, hanging };

        explicit ScriptedServer (Mode m = answering) : juce::Thread ("scripted server"), mode (m)
        {
            // Port 0 lets the system choose a free port, so servers of different tests do not
            // collide; base() reads the chosen one back.
            socket.createListener (0, "127.0.0.1");
            startThread();
        }
        // Closing the socket is what releases the thread from its wait for a connection: it then
        // gets null and leaves run(). The exit flag is set first so the loop also ends if the
        // thread is busy with a client.
        ~ScriptedServer() override { signalThreadShouldExit(); socket.close(); stopThread (2000); }

        // The lock is needed because the server thread is already running. A second reply for the
        // same path replaces the first.
        void on (const juce::String& path, Reply reply) { const juce::ScopedLock sl (lock); replies[path] = std::move (reply); }
        juce::String base() const { return "http://127.0.0.1:" + juce::String (socket.getBoundPort()); }
        juce::StringArray requests() const { const juce::ScopedLock sl (lock); return received; }
        // Counted on accept, before any byte is read, so tests can use it in both modes to learn
        // that a request has reached the server.
        int connections() const { return accepted; }

    private:
        // Serves one client at a time: read the whole request, look up its path, answer, and let
        // the client's destructor close the connection.
        void run() override
        {
            while (! threadShouldExit())
            {
                std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
                if (client == nullptr)
                    return;
                ++accepted;
                if (mode == hanging)
                {
                    // Keeps the socket open. Destroying it here would close the connection, and
                    // the client would see an error instead of silence.
                    held.push_back (std::move (client));
                    continue;
                }
                juce::MemoryBlock request;
                char buffer[4096];
                // Reads until the request is complete, the peer closes, or two seconds pass
                // without data.
                while (client->waitUntilReady (true, 2000) == 1)
                {
                    const int n = client->read (buffer, sizeof (buffer), false);
                    if (n <= 0)
                        break;
                    request.append (buffer, (size_t) n);
                    const auto text = request.toString();
                    const auto headerEnd = text.indexOf ("\r\n\r\n");
                    if (headerEnd >= 0)
                    {
                        // Without a Content-Length the number is 0 and the headers alone complete
                        // the request. With headers ending at index 120 and a length of 30,
                        // reading goes on until 120 + 4 + 30 = 154 bytes are there; the 4 is the
                        // blank line's CRLF pair.
                        const auto length = text.fromFirstOccurrenceOf ("Content-Length:", false, true).getIntValue();
                        if ((int) request.getSize() >= headerEnd + 4 + length)
                            break;
                    }
                }
                const auto text = request.toString();
                // Takes the text between the first two spaces: "POST /get-sound-content HTTP/1.1"
                // gives "/get-sound-content".
                const auto path = text.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
                // A path that was not scripted answers 404 with an empty body, and its request is
                // still recorded.
                Reply reply { 404, {}, {} };
                {
                    const juce::ScopedLock sl (lock);
                    received.add (text);
                    if (replies.count (path) > 0)
                        reply = replies[path];
                }
                juce::MemoryOutputStream out;
                // Content-Length tells the client where the body ends, and each connection carries
                // one exchange.
                out << "HTTP/1.1 " << reply.status << " X\r\nContent-Length: " << (int) reply.body.getSize()
                    << "\r\nConnection: close\r\n" << reply.extraHeaders << "\r\n";
                out << reply.body;
                // One send may take only part of a large reply.
                for (size_t sent = 0; sent < out.getDataSize();)
                {
                    const int n = client->write (static_cast<const char*> (out.getData()) + sent, (int) (out.getDataSize() - sent));
                    if (n <= 0)
                        break;
                    sent += (size_t) n;
                }
            }
        }

        const Mode mode;
        juce::StreamingSocket socket;
        juce::CriticalSection lock;
        std::map<juce::String, Reply> replies;
        juce::StringArray received;
        std::atomic<int> accepted { 0 };
        // Used by the server thread while it runs; the sockets close when the server is destroyed.
        std::vector<std::unique_ptr<juce::StreamingSocket>> held;
    };

    // Fetches a genuine reply to replay from a scripted server. Of the headers just the signature
    // is carried over, because run() writes its own length and connection headers.
    ScriptedServer::Reply realReply (const juce::String& path, const juce::String& name, const juce::String& cookie)
    {
        const auto reply = DownloadJob::post (serviceUrl() + path, name, cookie);
        ScriptedServer::Reply scripted { reply.statusCode, reply.body, {} };
        for (const auto& key : reply.headers.getAllKeys())
            if (key.equalsIgnoreCase ("X-Zuv-Signature"))
                scripted.extraHeaders = "X-Zuv-Signature: " + reply.headers[key] + "\r\n";
        return scripted;
    }

    // Signs in anew for each test. A failed assertion in SetUp() keeps the test body from running,
    // so the tests can rely on a usable cookie.
    struct ServiceFixture : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (serviceUrl().isNotEmpty()) << "the test environment starts the reference service";
            cookie = signIn();
            ASSERT_TRUE (cookie.startsWith ("Cookie:beegosessionID=")) << cookie;
        }
        TempProgramFolder home;
        juce::String cookie;
    };
}

// The requested name has a group in front, "节日/鞭炮声", but the sound is listed under its last part,
// in the category given by the item's directory. The downloaded archive must be gone afterwards.
TEST_F (ServiceFixture, ASoundLandsInItsCategoryAndOnTheBoard)
{
    home.file (utf8 ("sound/欢乐")).createDirectory();
    EXPECT_EQ (DownloadJob::run (item (1, "节日/鞭炮声", "欢乐"), contextFor (home.folder(), cookie)).status, (int) DownloadItem::complete);
    EXPECT_TRUE (SoundLibrary::listSounds (utf8 ("欢乐")).contains (utf8 ("鞭炮声")));
    EXPECT_TRUE (home.file (utf8 ("sound/欢乐")).findChildFiles (juce::File::findFiles, false, "*.zip").isEmpty());
}

TEST_F (ServiceFixture, AnEffectWithoutPluginsDownloadsAlone)
{
    EXPECT_EQ (DownloadJob::run (item (2, "大厅混响", "混响"), contextFor (home.folder(), cookie)).status, (int) DownloadItem::complete);
    EXPECT_TRUE (home.file (utf8 ("effect/混响/大厅混响.efx")).existsAsFile());
    EXPECT_TRUE (home.file ("vst").findChildFiles (juce::File::findFiles, false).isEmpty());
}

// Not built on ServiceFixture because RackEnvironment brings its own program folder, so the
// address check and the sign-in are done here.
TEST (DownloadsWithPlugins, AnEffectBringsItsSignedPluginAndLoadsWithIt)
{
    ASSERT_TRUE (serviceUrl().isNotEmpty());
    RackEnvironment rack;
    const auto cookie = signIn();
    EXPECT_EQ (DownloadJob::run (item (2, "测试增益", "增益"), contextFor (rack.folder.folder(), cookie)).status,
               (int) DownloadItem::complete);
    ASSERT_TRUE (rack.folder.file ("vst/ZuvTestPlugin.so").existsAsFile());
    EXPECT_FALSE (rack.folder.file ("vst/ZuvTestPlugin.zip").exists());

    auto graph = rack.makeGraph();
    // Loading the effect is the real proof: the plug-in must be found in the folder where the
    // download put it and show up as a node of the graph.
    ASSERT_TRUE (graph->loadFrom (rack.folder.file (utf8 ("effect/增益/测试增益.efx")), false).wasOk());
    bool hasPlugin = false;
    for (auto* node : graph->getGraph().getNodes())
        hasPlugin = hasPlugin || node->getProcessor()->getName() == "ZuvTestPlugin";
    EXPECT_TRUE (hasPlugin) << "the effect did not load its plug-in";
}

// The placeholder text would be overwritten if the plug-in were fetched, so finding it unchanged
// shows that a file of that name is enough to skip the download. The item still completes.
TEST_F (ServiceFixture, AnExistingPluginIsNotFetchedAgain)
{
    home.file ("vst/ZuvTestPlugin.so").replaceWithText ("the user's own build");
    EXPECT_EQ (DownloadJob::run (item (2, "测试增益", "增益"), contextFor (home.folder(), cookie)).status, (int) DownloadItem::complete);
    EXPECT_EQ (home.file ("vst/ZuvTestPlugin.so").loadFileAsString(), "the user's own build");
}

TEST_F (ServiceFixture, ForgedPluginArchivesWriteNothing)
{
    // Both replies are genuine, so in each case below the plug-in reply is the one thing that
    // differs from a download that works.
    const auto effect = realReply ("/get-effect-content", utf8 ("测试增益"), cookie);
    const auto plugin = realReply ("/get-dll-content", "ZuvTestPlugin", cookie);
    ASSERT_EQ (plugin.status, 200);
    ASSERT_TRUE (plugin.extraHeaders.isNotEmpty());

    // sodium_init() returns 0 the first time and 1 when the library is already initialised;
    // negative means failure.
    ASSERT_GE (sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
    crypto_sign_keypair (pk, sk);
    // A correct signature over the unaltered archive, but made with a key pair created just now.
    // It fails on the key, not on its form.
    crypto_sign_detached (sig, nullptr, static_cast<const unsigned char*> (plugin.body.getData()), plugin.body.getSize(), sk);
    const auto signature = plugin.extraHeaders.fromFirstOccurrenceOf (": ", false, false).trim();

    auto tampered = plugin.body;
    // Flips a single bit in the middle of the archive while its length and signature stay the
    // same.
    static_cast<char*> (tampered.getData())[tampered.getSize() / 2] ^= 0x20;

    struct Case { const char* what; ScriptedServer::Reply reply; };
    const Case cases[] = {
        { "altered archive", { 200, tampered, plugin.extraHeaders } },
        { "truncated signature", { 200, plugin.body, "X-Zuv-Signature: " + signature.dropLastCharacters (10) + "\r\n" } },
        { "another key", { 200, plugin.body, "X-Zuv-Signature: " + juce::String::toHexString (sig, crypto_sign_BYTES, 0) + "\r\n" } },
        { "no signature", { 200, plugin.body, {} } },
    };

    for (const auto& c : cases)
    {
        ScriptedServer server;
        // Names one plug-in, so the job has to go on to /get-dll-content. The 17 is the byte count
        // of the JSON text: 13 letters, two quotes and two brackets.
        server.on ("/get-effect-extra-info", { 200, juce::MemoryBlock ("[\"ZuvTestPlugin\"]", 17), {} });
        server.on ("/get-effect-content", effect);
        server.on ("/get-dll-content", c.reply);
        const auto i = item (2, "测试增益", "增益", server.base());
        EXPECT_EQ (DownloadJob::run (i, contextFor (home.folder(), cookie, server.base())).status, (int) DownloadItem::failed) << c.what;
        // Searches subfolders too, so a partly unpacked archive or a leftover zip would also be
        // found. The folder is shared by the cases, and each must leave it empty.
        EXPECT_TRUE (home.file ("vst").findChildFiles (juce::File::findFiles, true).isEmpty()) << c.what;
    }

    // Without the service's key in the configuration no plug-in is trusted.
    auto context = contextFor (home.folder(), cookie);
    // This run uses the real service and its genuine signature, so the empty key alone makes the
    // item fail.
    context.publicKey.reset();
    EXPECT_EQ (DownloadJob::run (item (2, "测试增益", "增益"), context).status, (int) DownloadItem::failed);
    EXPECT_FALSE (home.file ("vst/ZuvTestPlugin.so").exists());
}

TEST_F (ServiceFixture, ExtraInformationMustBeAListOfNames)
{
    const auto effect = realReply ("/get-effect-content", utf8 ("大厅混响"), cookie);
    // In turn: an object instead of a list, a number instead of a name, a name that climbs out of
    // the folder, and text that is not JSON. The effect itself would be deliverable, so each
    // failure comes from this reply.
    for (const char* extra : { "{\"a\":1}", "[1]", "[\"../../evil\"]", "not json" })
    {
        ScriptedServer server;
        server.on ("/get-effect-extra-info", { 200, juce::MemoryBlock (extra, strlen (extra)), {} });
        server.on ("/get-effect-content", effect);
        EXPECT_EQ (DownloadJob::run (item (2, "大厅混响", "混响", server.base()), contextFor (home.folder(), cookie, server.base())).status,
                   (int) DownloadItem::failed) << extra;
    }
    EXPECT_FALSE (home.file (utf8 ("effect/混响/大厅混响.efx")).exists());
}

TEST (DownloadRequests, TheFormAndTheCookieReachTheServiceExactly)
{
    ScriptedServer server;
    // For a sound an empty object is an acceptable reply here, while an effect needs a list.
    server.on ("/get-sound-extra-info", { 200, juce::MemoryBlock ("{}", 2), {} });
    server.on ("/get-sound-content", { 200, ZipFixtures::archive ({ { utf8 ("鞭炮声.mp3"), "mp3" } }), {} });
    TempProgramFolder home;
    const auto i = item (1, "节日/鞭炮声", "欢乐", server.base());
    EXPECT_EQ (DownloadJob::run (i, contextFor (home.folder(), "Cookie:beegosessionID=abc123", server.base())).status,
               (int) DownloadItem::complete);

    const auto requests = server.requests();
    // One request asks for the extra information and one for the content; both must carry the same
    // cookie and form.
    ASSERT_EQ (requests.size(), 2);
    // The name is sent as Base64 of its UTF-8 bytes, so the byte count is used and not the number
    // of characters.
    const juce::MemoryBlock name (utf8 ("节日/鞭炮声").toRawUTF8(), utf8 ("节日/鞭炮声").getNumBytesAsUTF8());
    for (const auto& request : requests)
    {
        EXPECT_TRUE (request.startsWith ("POST ")) << request;
        EXPECT_TRUE (request.contains ("\r\nCookie:beegosessionID=abc123\r\n")) << request;
        // Form encoding escapes the Base64 signs, "=" arriving as "%3D", so the body is unescaped
        // first. Comparing the whole body also rules out additional fields.
        const auto body = juce::URL::removeEscapeChars (request.fromFirstOccurrenceOf ("\r\n\r\n", false, false));
        EXPECT_EQ (body, "soundName=" + juce::Base64::toBase64 (name.getData(), name.getSize())) << request;
    }
    EXPECT_EQ (home.file (utf8 ("sound/欢乐/鞭炮声.mp3")).loadFileAsString(), "mp3");
}

TEST (DownloadRequests, AServerErrorOrNoServerFailsTheItem)
{
    TempProgramFolder home;
    ScriptedServer server;
    // The first request already fails, so no content path needs scripting.
    server.on ("/get-sound-extra-info", { 500, {}, {} });
    EXPECT_EQ (DownloadJob::run (item (1, "x", "c", server.base()), contextFor (home.folder(), {}, server.base())).status,
               (int) DownloadItem::failed);

    // Binds a free port, notes its number and closes it again, which gives an address where
    // nothing is listening.
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    const auto closedBase = "http://127.0.0.1:" + juce::String (probe.getBoundPort());
    probe.close();
    EXPECT_EQ (DownloadJob::run (item (1, "x", "c", closedBase), contextFor (home.folder(), {}, closedBase)).status,
               (int) DownloadItem::failed);
    EXPECT_TRUE (home.file ("sound/c").findChildFiles (juce::File::findFiles, false).isEmpty());
}

namespace
{
    // Collects the notice texts a panel posts and ignores other messages. Message listeners are
    // called from the message loop, so a test must run the loop before it looks, and the object
    // has to outlive the panel that posts to it.
    struct Notices : juce::MessageListener
    {
        void handleMessage (const juce::Message& message) override
        {
            if (auto* m = MyMessage::from (message); m != nullptr && m->getType() == msgShowNotice)
                texts.add (m->getText());
        }
        juce::StringArray texts;
    };
}

namespace
{
    /** A program folder with its service configuration pointing at the reference
        service, and the downloads carrying a signed-in session. */
    struct SignedInDownloads : ::testing::Test
    {
        // The configuration is written and then loaded through ServiceConfig, so the panel gets
        // its addresses and key the way it would from a file on disk. The session comes from a
        // real sign-in.
        void SetUp() override
        {
            ASSERT_TRUE (serviceUrl().isNotEmpty());
            ArtWork::installMissing (getProgramFile ("images"));
            ServiceConfig::write (ServiceConfig::getDefaultFile(), serviceUrl(), serviceUrl() + "/news", serviceUrl(),
                                  juce::SystemStats::getEnvironmentVariable ("ZUV_SERVICE_PUBKEY", {}));
            ASSERT_TRUE (ServiceConfig::load());
            const auto cookie = signIn();
            DownloadPanel::setCookieHeaderSource ([cookie] { return cookie; });
        }
        // The cookie source is static and would otherwise carry this test's session into the next
        // one.
        void TearDown() override { DownloadPanel::setCookieHeaderSource ({}); }

        TempProgramFolder home;
    };
}

TEST_F (SignedInDownloads, AStoreRequestGoesThroughTheDialogToACompleteCell)
{
    // The dialog needs an existing category to offer; with none it asks to create one instead.
    getProgramFile (utf8 ("sound/欢乐")).createDirectory();

    Notices notices;
    {
        // The inner scope destroys the panel before the records are read back from disk below.
        DownloadPanel panel (&notices);
        panel.setBounds (0, 0, 310, 400);
        panel.addToDesktop (0);
        panel.setVisible (true);

        // Cancelling the category dialog adds nothing.
        ModalAnswer::next ([] (juce::Component& modal) { modal.exitModalState (0); });
        // The answer is registered beforehand because the dialog is shown and answered inside this
        // call.
        panel.addDownload (1, utf8 ("掌声"), serviceUrl());
        // Notices arrive as messages, so the loop has to run. The result is left to the
        // expectation that follows, which looks for the exact text.
        runMessageLoopUntil ([&] { return notices.texts.contains (utf8 ("用户取消下载:掌声")); });
        EXPECT_TRUE (notices.texts.contains (utf8 ("用户取消下载:掌声")));
        EXPECT_EQ (panel.getCellList().getCells().size(), 0);

        // Confirming the category queues the item; the thread completes it.
        ModalAnswer::next ([] (juce::Component& modal) {
            if (auto* button = ModalAnswer::findButton (modal, utf8 ("确定下载")))
                button->triggerClick();
        });
        panel.addDownload (1, utf8 ("掌声"), serviceUrl());
        // An assertion and not an expectation, since the next lines index the first cell.
        ASSERT_EQ (panel.getCellList().getCells().size(), 1);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return panel.getCellList().getCells()[0]->getStatus() == DownloadItem::complete; },
                                          20000));
        EXPECT_TRUE (notices.texts.contains (utf8 ("新增下载:掌声")));
        EXPECT_TRUE (notices.texts.contains (utf8 ("下载完成:掌声")));
        EXPECT_TRUE (getProgramFile (utf8 ("sound/欢乐/掌声.mp3")).existsAsFile());
        EXPECT_EQ (panel.getCellList().getCells()[0]->getDisplayName(), utf8 ("掌声"));
        EXPECT_TRUE (panel.getCellList().getCells()[0]->getTooltip().contains (utf8 ("状态:下载完成")));
    }
    DownloadPanel::setCookieHeaderSource ({});

    // The finished item must have been saved with its final status and the category chosen in the
    // dialog.
    const auto records = DownRecordFile::load();
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0].status, (int) DownloadItem::complete);
    EXPECT_EQ (records[0].dir, utf8 ("欢乐"));
}

// The server accepts and stays silent, so the one-second limit ends the run. The reason text
// separates this from a refused connection, and the connection count shows the server was really
// reached.
TEST (DownloadRequests, AServiceThatNeverAnswersTimesOut)
{
    TempProgramFolder home;
    ScriptedServer server (ScriptedServer::hanging);
    auto context = contextFor (home.folder(), {}, server.base());
    context.timeoutMs = 1000;
    const auto outcome = DownloadJob::run (item (1, "x", "c", server.base()), context);
    EXPECT_EQ (outcome.status, (int) DownloadItem::failed);
    EXPECT_EQ (outcome.reason, utf8 ("服务器没有响应(超时)"));
    EXPECT_GE (server.connections(), 1);
}

TEST (DownloadRequests, ACancelStopsAHangingRequestAtOnce)
{
    TempProgramFolder home;
    ScriptedServer server (ScriptedServer::hanging);
    RequestCancel cancel;
    auto context = contextFor (home.folder(), {}, server.base());
    context.timeoutMs = 600000;   // only the cancel can end it
    context.cancel = &cancel;

    // run() blocks until the download ends, so it gets its own thread while this one cancels.
    auto running = std::async (std::launch::async, [&] { return DownloadJob::run (item (1, "x", "c", server.base()), context); });
    // Waits until the server has accepted, so the cancel meets a request that is under way and not
    // one still to be made.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.connections() > 0; }, 10000));
    cancel.cancel();
    const auto outcome = running.get();
    // A cancelled item counts as incomplete, not failed.
    EXPECT_EQ (outcome.status, (int) DownloadItem::incomplete);
    EXPECT_EQ (outcome.reason, utf8 ("已取消"));
}

TEST (DownloadRequests, EachFailureSaysWhy)
{
    TempProgramFolder home;
    const auto zip = ZipFixtures::archive ({ { utf8 ("x.mp3"), "mp3" } });
    // Each row scripts the two replies of a sound download and the outcome expected from them. The
    // 500 comes with a good archive behind it, so the first reply decides that case. The 401 is
    // the one row that must also report the session as ended.
    const struct { const char* what; ScriptedServer::Reply extra, content; const char* reason; bool sessionEnded; } cases[] = {
        { "signed out",    { 200, juce::MemoryBlock ("{}", 2), {} }, { 401, {}, {} },                  "请先登录", true },
        { "server error",  { 500, {}, {} },                        { 200, zip, {} },                   "服务器返回错误 500", false },
        { "not an archive", { 200, juce::MemoryBlock ("{}", 2), {} }, { 200, juce::MemoryBlock ("no zip", 6), {} }, "压缩包无法解开", false },
        { "only unsafe entries", { 200, juce::MemoryBlock ("{}", 2), {} },
                           { 200, ZipFixtures::archive ({ { "../../evil.mp3", "x" } }), {} },   "压缩包中有不安全的文件,已略过: ../../evil.mp3", false },
    };
    for (const auto& c : cases)
    {
        ScriptedServer server;
        server.on ("/get-sound-extra-info", c.extra);
        server.on ("/get-sound-content", c.content);
        const auto outcome = DownloadJob::run (item (1, "x", "c", server.base()), contextFor (home.folder(), {}, server.base()));
        EXPECT_EQ (outcome.status, (int) DownloadItem::failed) << c.what;
        EXPECT_EQ (outcome.reason, utf8 (c.reason)) << c.what;
        EXPECT_EQ (outcome.sessionEnded, c.sessionEnded) << c.what;
    }

    ScriptedServer refused;
    refused.on ("/get-sound-extra-info", { 200, juce::MemoryBlock ("{}", 2), {} });
    refused.on ("/get-sound-content", { 200, zip, {} });
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    const auto closedBase = "http://127.0.0.1:" + juce::String (probe.getBoundPort());
    probe.close();
    EXPECT_EQ (DownloadJob::run (item (1, "x", "c", closedBase), contextFor (home.folder(), {}, closedBase)).reason,
               utf8 ("无法连接服务器"));
}

TEST_F (ServiceFixture, TheContentReportsItsProgress)
{
    // The effect and its plug-in (a shared library of some hundred kilobytes): many reads.
    std::vector<std::pair<juce::int64, juce::int64>> reports;
    auto context = contextFor (home.folder(), cookie);
    context.progress = [&reports] (juce::int64 received, juce::int64 total) { reports.emplace_back (received, total); };
    EXPECT_EQ (DownloadJob::run (item (2, "测试增益", "增益"), context).status, (int) DownloadItem::complete);

    ASSERT_GE (reports.size(), 3u);
    const auto pluginSize = home.file ("vst/ZuvTestPlugin.so").getSize();
    // At least one report must come from the middle of a transfer, not just from its end.
    EXPECT_TRUE (std::any_of (reports.begin(), reports.end(), [] (const auto& r) { return r.first < r.second; }));
    // The total is compared with half the unpacked library because the archive that travels is
    // compressed. A total that large shows the plug-in's download was reported as well as the
    // effect's.
    EXPECT_TRUE (std::any_of (reports.begin(), reports.end(), [pluginSize] (const auto& r) { return r.second > pluginSize / 2; }));
    for (const auto& r : reports)
        EXPECT_LE (r.first, r.second);
    EXPECT_EQ (reports.back().first, reports.back().second);
}

namespace
{
    /** Confirms the category dialog with its first category. */
    void confirmCategory()
    {
        // Prepares one answer, so it has to be called again before each addDownload().
        ModalAnswer::next ([] (juce::Component& modal) {
            if (auto* button = ModalAnswer::findButton (modal, juce::String::fromUTF8 ("确定下载")))
                button->triggerClick();
        });
    }
}

TEST (DownloadPanel, AHangingDownloadCanBeCancelledReusesItsCellAndNeverHoldsTheQuit)
{
    TempProgramFolder home;
    ArtWork::installMissing (getProgramFile ("images"));
    ScriptedServer server (ScriptedServer::hanging);
    // The key is left empty because the server never answers, so the download does not get as far
    // as needing it.
    ServiceConfig::write (ServiceConfig::getDefaultFile(), server.base(), server.base() + "/news", server.base(), {});
    ASSERT_TRUE (ServiceConfig::load());
    getProgramFile (utf8 ("sound/欢乐")).createDirectory();

    Notices notices;
    auto panel = std::make_unique<DownloadPanel> (&notices);
    panel->setBounds (0, 0, 310, 400);
    panel->addToDesktop (0);
    panel->setVisible (true);

    confirmCategory();
    panel->addDownload (1, utf8 ("掌声"), server.base());
    ASSERT_EQ (panel->getCellList().getCells().size(), 1);
    // Cancelling is tested on a running request, so the connection must exist first.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.connections() > 0; }, 10000));

    // "取消": the running request stops, the item is incomplete and says why.
    const auto id = panel->getCellList().getItems()[0].id;
    panel->cancel (id);
    // The cell changes when the worker's result comes back through the message loop, not inside
    // cancel().
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getCellList().getCells()[0]->getStatus() == DownloadItem::incomplete; }, 10000));
    EXPECT_EQ (panel->getCellList().getCells()[0]->getStatusLine(), utf8 ("已取消"));
    EXPECT_TRUE (panel->getCellList().getCells()[0]->getTooltip().contains (utf8 ("原因:已取消")));

    // The same item again: the same cell, downloading once more.
    confirmCategory();
    panel->addDownload (1, utf8 ("掌声"), server.base());
    // Asking for the same item again must not add a second cell: the count stays at 1 and the id
    // is the earlier one.
    ASSERT_EQ (panel->getCellList().getCells().size(), 1);
    EXPECT_EQ (panel->getCellList().getItems()[0].id, id);
    EXPECT_EQ (panel->getCellList().getCells()[0]->getStatus(), (int) DownloadItem::downloading);
    // The count covers both attempts, so a value above 1 proves that a new request was made for
    // the reused cell.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.connections() > 1; }, 10000));

    // Quitting while it hangs: the panel goes without waiting for the service.
    panel = nullptr;
    // The panel was destroyed with a request still open, and the item must be on disk as
    // incomplete rather than as downloading.
    const auto records = DownRecordFile::load();
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0].status, (int) DownloadItem::incomplete);
}

TEST (DownloadPanel, WithoutACategoryTheDialogOffersToCreateOne)
{
    // Each row gives the name typed, whether the offer to create a category is accepted, and the
    // dialog result and category that must follow.
    const struct { const char* typed; bool accept; int result; const char* category; } cases[] = {
        { "我的音效", true,  SelectCategoryPanel::confirmed, "我的音效" },
        { "",         false, 0,                              "" },      // declined
        { "../x",     true,  0,                              "" },      // not a usable name
    };
    for (const auto& c : cases)
    {
        // A fresh folder for each row, so no category is left over from the row before.
        TempProgramFolder home;
        juce::String offer;
        // The answers are nested because each box leads to the next: dialog, question, name prompt
        // and, for a refused name, one more box. Each is registered before the click that opens
        // its box. Capturing by reference works because they run while runCentredOn() below is
        // still on the stack.
        ModalAnswer::next ([&] (juce::Component& dialog) {
            ModalAnswer::next ([&] (juce::Component& question) {
                offer = question.getDescription();
                if (! c.accept)
                {
                    dynamic_cast<juce::AlertWindow&> (question).triggerButtonClick (juce::String::fromUTF8 ("取消"));
                    return;
                }
                ModalAnswer::next ([&] (juce::Component& prompt) {
                    auto& alert = dynamic_cast<juce::AlertWindow&> (prompt);
                    ASSERT_NE (alert.getTextEditor ("text"), nullptr);
                    // The prompt comes with a suggested name, which the test then replaces with
                    // its own.
                    EXPECT_EQ (alert.getTextEditorContents ("text"), juce::String::fromUTF8 ("默认"));
                    alert.getTextEditor ("text")->setText (juce::String::fromUTF8 (c.typed));
                    if (c.result != SelectCategoryPanel::confirmed)   // the name is refused: one more box
                        ModalAnswer::next ([] (juce::Component& refusal) { refusal.exitModalState (0); });
                    alert.triggerButtonClick (juce::String::fromUTF8 ("确定"));
                });
                dynamic_cast<juce::AlertWindow&> (question).triggerButtonClick (juce::String::fromUTF8 ("新建类别"));
            });
            ModalAnswer::findButton (dialog, juce::String::fromUTF8 ("确定下载"))->triggerClick();
        });
        juce::String category;
        EXPECT_EQ (DownSelectCategoryDialog (category).runCentredOn (nullptr), c.result) << c.typed;
        EXPECT_TRUE (offer.contains (juce::String::fromUTF8 ("还没有创建类别, 请到列表界面,创建类别,然后再保存!"))) << c.typed << ": " << offer;
        // Declining and typing an unusable name both leave the caller's string empty.
        EXPECT_EQ (category, juce::String::fromUTF8 (c.category));
        // Checks the folder as well as the result: the new category must exist after a
        // confirmation, and nothing may have been created otherwise.
        EXPECT_EQ (SelectCategoryPanel::categoriesOf (getProgramFile ("sound")),
                   c.result == SelectCategoryPanel::confirmed ? juce::StringArray (category) : juce::StringArray()) << c.typed;
    }
}

TEST_F (SignedInDownloads, ACompletedDownloadShowsInTheListsAtOnce)
{
    getProgramFile (utf8 ("sound/欢乐")).createDirectory();
    getProgramFile (utf8 ("effect/混响")).createDirectory();

    // The board and the effect library, each showing the category the download goes into.
    LocalSoundPanel board;
    board.setSize (700, 500);
    auto& grid = board.getSoundList().getGrid();
    grid.showCategory (utf8 ("欢乐"));
    effect_list library (nullptr);
    library.setSize (300, 400);
    // The library fills its category list while the message loop runs, so the category is awaited
    // before it is opened.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return library.getCategories().contains (utf8 ("混响")); }));
    library.reloadEffects (utf8 ("混响"));
    pumpMessages (100);
    // Both lists must start empty, so that what appears later can only come from the downloads.
    ASSERT_TRUE (grid.getTiles().isEmpty());
    ASSERT_TRUE (library.getEffects().isEmpty());

    Notices notices;
    {
        DownloadPanel panel (&notices);
        // Each download opens its own category dialog and needs its own answer. The second item is
        // added without waiting for the first.
        confirmCategory();
        panel.addDownload (1, utf8 ("掌声"), serviceUrl());
        confirmCategory();
        panel.addDownload (2, utf8 ("大厅混响"), serviceUrl());

        // Nothing clicked: the lists read their folders when the downloads complete.
        EXPECT_TRUE (runMessageLoopUntil ([&] {
            // The tiles are looked up afresh in each round, because the grid's contents change
            // during the wait.
            return std::any_of (grid.getTiles().begin(), grid.getTiles().end(), [] (auto* t) { return t->getSoundName() == utf8 ("掌声"); });
        }, 20000));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return library.getEffects().contains (utf8 ("大厅混响")); }, 20000));
    }
}
