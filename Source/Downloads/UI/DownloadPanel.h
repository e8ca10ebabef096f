#pragma once

#include "Downloads/DownloadJob.h"
#include "Downloads/UI/DownCellList.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>

/** The downloads page: the grid of every download the program has made, and
    the download manager behind it.

    addDownload (message 35 from a store page) asks for the category, records
    the item and queues it; the thread "download-thread" takes one queued item
    at a time and reports each end with message 44, which updates the list,
    the record file "setting/down-record.xml" and the grid, and posts the
    notice (message 43) to the main component; while an item downloads its
    progress comes as message 52. Requests time out; "取消" and quitting stop
    the running request at once, so the thread never holds the program up.
    The list is changed only on the message thread, under its lock; the queue
    has its own lock. */
class DownloadPanel : public juce::Component,
                      private juce::Thread,
                      public juce::MessageListener
{
public:
    explicit DownloadPanel (juce::MessageListener* mainComponent);
    ~DownloadPanel() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void handleMessage (const juce::Message&) override;

    /** A store page's download request; message thread. */
    void addDownload (int kind, const juce::String& name, const juce::String& contentBase);

    /** Queues a download that did not finish once more ("重试"). */
    void retry (const juce::String& id);

    /** Stops a queued or running download ("取消"); it ends incomplete. */
    void cancel (const juce::String& id);

    void loadRecords();
    void saveRecords();

    /** Where the session cookie for the service's requests comes from
        ("Cookie:name=value"); the web host sets it. */
    static void setCookieHeaderSource (std::function<juce::String()> source);

    DownCellList& getCellList() noexcept  { return cellList; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Label& getLabel() noexcept       { return label; }

    /** The number of queued items not yet taken by the thread. */
    int getQueueSize() const;

private:
    void run() override;
    void enqueue (const DownloadItem& item);
    void requeue (DownloadItem item);
    void setStatus (const juce::String& id, int status, const juce::String& reason);
    void relayout();
    void notice (const juce::String& text);
    DownloadJob::Context makeContext() const;

    juce::Label label;
    juce::MessageListener* mainComponentListener;
    juce::Viewport viewport;
    DownCellList cellList;
    juce::Array<DownloadItem, juce::CriticalSection> queue;

    // The download thread's hand-over: the item it works on (for "取消") and
    // the reason of each item it finished, taken by message 44's handler.
    RequestCancel cancelRunning;
    juce::CriticalSection runningLock;
    juce::String runningId;
    std::map<juce::String, juce::String> finishedReasons;

    /** How long quitting waits for the thread once its request was cancelled. */
    static constexpr int quitWaitMs = 3000;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadPanel)
};
