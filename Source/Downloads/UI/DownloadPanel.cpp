#include "Downloads/UI/DownloadPanel.h"
#include "App/Translation.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"
#include "App/ServiceConfig.h"
#include "Downloads/DownRecordFile.h"
#include "Downloads/UI/SelectCategoryDialog.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }

    std::function<juce::String()>& cookieSource()
    {
        static std::function<juce::String()> source;
        return source;
    }
}

void DownloadPanel::setCookieHeaderSource (std::function<juce::String()> source)
{
    cookieSource() = std::move (source);
}

DownloadPanel::DownloadPanel (juce::MessageListener* mainComponent)
    : juce::Thread ("download-thread"), mainComponentListener (mainComponent)
{
    label.setText (utf8 ("下载记录显示你下载过的所有VST音效和喝彩声"), juce::dontSendNotification);
    addAndMakeVisible (label);

    viewport.setViewedComponent (&cellList, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    cellList.onRetry = [this] (const juce::String& id) { retry (id); };

    loadRecords();
    cellList.rebuild();
    startThread();
}

DownloadPanel::~DownloadPanel()
{
    // A download in progress runs to its end; then the thread sees the request.
    signalThreadShouldExit();
    stopThread (-1);
}

void DownloadPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void DownloadPanel::resized()
{
    label.setBounds (5, 5, 300, 20);
    viewport.setBounds (5, 30, getWidth() - 5, getHeight() - 30);
    cellList.layout (viewport.getMaximumVisibleWidth());
}

void DownloadPanel::relayout()
{
    cellList.layout (viewport.getMaximumVisibleWidth());
    repaint();
}

void DownloadPanel::notice (const juce::String& text)
{
    post (mainComponentListener, msgShowNotice, 0, text);
}

void DownloadPanel::loadRecords()
{
    const juce::ScopedLock sl (cellList.getLock());
    cellList.getItems() = DownRecordFile::load();
}

void DownloadPanel::saveRecords()
{
    const juce::ScopedLock sl (cellList.getLock());
    DownRecordFile::save (cellList.getItems());
}

void DownloadPanel::addDownload (int kind, const juce::String& name, const juce::String& contentBase)
{
    auto item = DownloadItem::create (kind, name, contentBase);
    auto* centre = getTopLevelComponent();

    juce::String category;
    const int result = kind == DownloadItem::sound ? DownSelectCategoryDialog (category).runCentredOn (centre)
                                                   : EffectSelectCategoryDialog (category).runCentredOn (centre);
    if (result != SelectCategoryPanel::confirmed)
    {
        notice (utf8 ("用户取消下载:") + name);
        return;
    }
    item.dir = category;

    // Names from a page never lead out of the library folders.
    if (! DownloadJob::hasSafeNames (item))
    {
        notice (utf8 ("下载失败:") + name);
        return;
    }

    const auto target = getProgramFile ((kind == DownloadItem::sound ? "sound/" : "effect/") + item.dir + "/"
                                        + item.shortName() + (kind == DownloadItem::sound ? ".mp3" : ".efx"));
    if (target.existsAsFile())
    {
        const auto question = kind == DownloadItem::sound
            ? utf8 ("所选分类中已经存在同名音效,还要继续下载吗? \n如果继续旧的音效会被覆盖!\n您可以取消之后重新选另一个分类,防止被覆盖.")
            : utf8 ("所选分类中已经存在同名效果,还要继续下载吗? \n如果继续旧的音效会被覆盖!\n您可以取消之后重新选另一个分类,防止被覆盖.");
        if (! juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, utf8 ("提示"), question, {}, {}, centre, nullptr))
        {
            notice (utf8 ("用户取消下载:") + name);
            return;
        }
    }

    {
        const juce::ScopedLock sl (cellList.getLock());
        cellList.getItems().insert (0, item);
        DownRecordFile::save (cellList.getItems());
    }
    notice (utf8 ("新增下载:") + name);
    cellList.rebuild();
    relayout();
    enqueue (item);
}

void DownloadPanel::retry (const juce::String& id)
{
    DownloadItem item;
    {
        const juce::ScopedLock sl (cellList.getLock());
        auto& items = cellList.getItems();
        int index = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items.getReference (i).id == id)
                index = i;
        if (index < 0)
            return;

        auto& stored = items.getReference (index);
        if (stored.status != DownloadItem::incomplete && stored.status != DownloadItem::failed)
            return;

        // The page's content base is not kept across restarts; the service's own address stands in.
        if (stored.contentBase.isEmpty())
            stored.contentBase = serviceAddress();
        stored.status = DownloadItem::downloading;
        item = stored;
        DownRecordFile::save (items);
    }
    notice (utf8 ("新增下载:") + item.name);
    cellList.rebuild();
    relayout();
    enqueue (item);
}

void DownloadPanel::enqueue (const DownloadItem& item)
{
    queue.add (item);
    repaint();
}

int DownloadPanel::getQueueSize() const
{
    return queue.size();
}

DownloadJob::Context DownloadPanel::makeContext() const
{
    DownloadJob::Context context;
    context.programFolder = juce::File (getProgramFolder());
    context.serviceAddress = serviceAddress();
    context.publicKey = ServiceConfig::servicePublicKeyBytes();
    context.cookieHeader = [] { return cookieSource() ? cookieSource()() : juce::String(); };
    return context;
}

void DownloadPanel::run()
{
    while (! threadShouldExit())
    {
        wait (50);
        if (queue.isEmpty())
            continue;

        const auto item = queue.removeAndReturn (0);
        if (item.kind != DownloadItem::sound && item.kind != DownloadItem::effect)
            continue;

        const int status = DownloadJob::run (item, makeContext());
        post (this, msgDownloadState, status, item.id, item.name);
    }
}

void DownloadPanel::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr || m->getType() != msgDownloadState)
        return;

    {
        const juce::ScopedLock sl (cellList.getLock());
        for (auto& item : cellList.getItems())
            if (item.id == m->getText())
                item.status = m->getValue();
        DownRecordFile::save (cellList.getItems());
    }
    cellList.rebuild();

    notice (DownloadItem::statusText (m->getValue()) + ":" + m->getText2());
    relayout();
}
