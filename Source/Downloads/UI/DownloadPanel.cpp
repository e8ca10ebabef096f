/*
 * Takes downloads from the request to the outcome, with list and grid handled on the message
 * thread and the transfers on one background thread. addDownload and retry both end in requeue,
 * which records the item and queues a copy; run takes the copies one by one and posts progress and
 * outcome back as messages, matched to the list by id alone. handleMessage passes an outcome to
 * setStatus, which updates the list, the record file and the grid. run takes the queue's lock
 * inside runningLock, so no code may nest the two the other way round.
 */
#include "Downloads/UI/DownloadPanel.h"
#include "App/Translation.h"
#include "App/LibraryChanges.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/NoticeTexts.h"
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
    cellList.onCancel = [this] (const juce::String& id) { cancel (id); };

    loadRecords();
    cellList.rebuild();
    startThread();
}

DownloadPanel::~DownloadPanel()
{
    // The request in progress is cancelled: quitting never waits on the network.
    // The item stays "正在下载" in the file and reads as "未完成" next time.
    signalThreadShouldExit();
    cancelRunning.cancel();
    stopThread (quitWaitMs);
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

// Replaces the list but not the cells, so a caller has to rebuild the grid afterwards.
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
    // The dialog opens over the window the click came from: the store.
    juce::Component* centre = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    if (centre == nullptr || ! centre->isShowing())
        centre = juce::TopLevelWindow::getActiveTopLevelWindow();
    if (centre == nullptr || ! centre->isShowing())
        centre = getTopLevelComponent();

    // The dialog writes the choice into this string through a reference. Its modal loop goes on
    // handling messages, so other downloads can finish while it is open.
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

    // Built only once the names have passed hasSafeNames, as they go straight into the path: a
    // sound with the short name "clap" in the category "Live" gives sound/Live/clap.mp3.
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

    // The same item into the same category again: its cell is reused.
    {
        const juce::ScopedLock sl (cellList.getLock());
        for (const auto& existing : cellList.getItems())
            if (existing.kind == item.kind && existing.name == item.name && existing.dir == item.dir)
            {
                // The status downloading covers an item still waiting in the queue too; a second
                // copy would aim at the same target.
                if (existing.status == DownloadItem::downloading)
                {
                    notice (utf8 (NoticeTexts::alreadyDownloading) + name);
                    return;
                }
                // With the old id, requeue removes the old entry instead of leaving two for one
                // target.
                item.id = existing.id;
            }
    }
    requeue (item);
}

void DownloadPanel::requeue (DownloadItem item)
{
    item.status = DownloadItem::downloading;
    item.reason.clear();
    item.received = item.total = -1;
    {
        const juce::ScopedLock sl (cellList.getLock());
        auto& items = cellList.getItems();
        // Removing by id before inserting moves a retried entry to the top: ids 7, 8, 9 become 8,
        // 7, 9 when 8 is retried. A new id removes nothing.
        items.removeIf ([&item] (const DownloadItem& i) { return i.id == item.id; });
        items.insert (0, item);
        DownRecordFile::save (items);
    }
    notice (utf8 ("新增下载:") + item.name);
    cellList.rebuild();
    relayout();
    enqueue (item);
}

void DownloadPanel::retry (const juce::String& id)
{
    DownloadItem item;
    {
        const juce::ScopedLock sl (cellList.getLock());
        const auto& items = cellList.getItems();
        const auto* found = std::find_if (items.begin(), items.end(), [&id] (const DownloadItem& i) { return i.id == id; });
        if (found == items.end() || (found->status != DownloadItem::incomplete && found->status != DownloadItem::failed))
            return;
        // A copy, because requeue removes the entry that `found` points to.
        item = *found;
    }
    // The page's content base is not kept across restarts; the service's own address stands in.
    if (item.contentBase.isEmpty())
        item.contentBase = serviceAddress();
    requeue (item);
}

void DownloadPanel::cancel (const juce::String& id)
{
    // Still queued: it never starts. Running: its request is cancelled and the
    // thread reports it as incomplete.
    bool wasQueued = false;
    {
        const juce::ScopedLock sl (queue.getLock());
        for (int i = queue.size(); --i >= 0;)
            if (queue.getReference (i).id == id)
            {
                queue.remove (i);
                wasQueued = true;
            }
    }
    if (wasQueued)
    {
        // The thread has not seen this item and will post no outcome for it, so the status is set
        // here.
        setStatus (id, DownloadItem::incomplete, utf8 (NoticeTexts::reasonCancelled));
        return;
    }

    // run moves an item from the queue to runningId while holding this lock, so an item no longer
    // queued is found here unless it has ended. The queue's lock is released before this one is
    // taken; holding both here, in the opposite order to run, could deadlock.
    const juce::ScopedLock sl (runningLock);
    // Compared and cancelled under one lock, so that the thread cannot move on to another item in
    // between and have that one stopped.
    if (runningId == id)
        cancelRunning.cancel();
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

        DownloadItem item;
        {
            // Taken and marked running together, so that a cancel finds it in one of the two.
            const juce::ScopedLock sl (runningLock);
            // Asked again under the lock, since a cancel may have emptied the queue after the
            // first look.
            if (threadShouldExit() || queue.isEmpty())
                continue;
            item = queue.removeAndReturn (0);
            runningId = item.id;
            // One cancel object serves every item, so a cancel left over from the previous one has
            // to be cleared. This happens under the same lock that sets runningId; done later, it
            // could wipe out a cancel meant for this item.
            cancelRunning.reset();
        }
        if (item.kind != DownloadItem::sound && item.kind != DownloadItem::effect)
            continue;

        auto context = makeContext();
        context.cancel = &cancelRunning;
        // Dated 1000 ms back so that the first report passes the 100 ms test. With reports at 0,
        // 40 and 120 ms the first and the third go out; one with received equal to total goes out
        // whatever the time.
        auto lastReport = juce::Time::getMillisecondCounter() - 1000;
        context.progress = [this, &item, &lastReport] (juce::int64 received, juce::int64 total)
        {
            // A few reports a second are enough for the eye.
            const auto now = juce::Time::getMillisecondCounter();
            if (now - lastReport < 100 && received != total)
                return;
            lastReport = now;
            auto* m = new MyMessage();
            m->setType (msgDownloadProgress);
            m->setText (item.id);
            m->setNumber (received);
            // The message value is an int: a total of 3000000000 bytes is sent as 2147483647, and
            // an unknown one stays -1.
            m->setValue (total < 0 ? -1 : (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), total));
            postMessage (m);
        };

        const auto outcome = DownloadJob::run (item, context);
        {
            const juce::ScopedLock sl (runningLock);
            runningId.clear();
            // Stored before the message is posted, so that handleMessage finds it; the message
            // itself carries the status, id and name but not the reason.
            finishedReasons[item.id] = outcome.reason;
        }
        if (outcome.sessionEnded)
            post (mainComponentListener, msgSessionEnded);
        post (this, msgDownloadState, outcome.status, item.id, item.name);
    }
}

void DownloadPanel::setStatus (const juce::String& id, int status, const juce::String& reason)
{
    juce::String name;
    {
        const juce::ScopedLock sl (cellList.getLock());
        for (auto& item : cellList.getItems())
            if (item.id == id)
            {
                item.status = status;
                item.reason = reason;
                item.received = item.total = -1;
                name = item.name;
            }
        DownRecordFile::save (cellList.getItems());
    }
    // The new cells have no bounds yet; relayout below places them.
    cellList.rebuild();

    notice (DownloadItem::statusText (status) + ":" + name);
    relayout();
}

void DownloadPanel::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    if (m->getType() == msgDownloadProgress)
    {
        // Progress can come several times a second, so it goes straight to the item and its cell,
        // without saving the record file or rebuilding the grid.
        cellList.setProgress (m->getText(), m->getNumber(), m->getValue());
        return;
    }
    if (m->getType() != msgDownloadState)
        return;

    juce::String reason;
    {
        const juce::ScopedLock sl (runningLock);
        const auto found = finishedReasons.find (m->getText());
        if (found != finishedReasons.end())
        {
            reason = found->second;
            // Taken out once used, so that the map does not grow and a later run of the same id
            // meets no old reason.
            finishedReasons.erase (found);
        }
    }
    setStatus (m->getText(), m->getValue(), reason);
    if (m->getValue() == DownloadItem::complete)
    {
        // The message has no kind, so it is looked up by id; sound stands if the entry is gone.
        int kind = DownloadItem::sound;
        {
            const juce::ScopedLock sl (cellList.getLock());
            for (const auto& item : cellList.getItems())
                if (item.id == m->getText())
                    kind = item.kind;
        }
        LibraryChanges::notify (kind == DownloadItem::sound ? LibraryChanges::sounds : LibraryChanges::effects);
    }
}
