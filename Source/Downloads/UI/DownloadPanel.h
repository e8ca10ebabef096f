#pragma once

#include "Downloads/DownloadJob.h"
#include "Downloads/UI/DownCellList.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The downloads page: the grid of every download the program has made, and
    the download manager behind it.

    addDownload (message 35 from a store page) asks for the category, records
    the item and queues it; the thread "download-thread" takes one queued item
    at a time and reports each end with message 44, which updates the list,
    the record file "setting/down-record.xml" and the grid, and posts the
    notice (message 43) to the main component. The list is changed only on the
    message thread, under its lock; the queue has its own lock. */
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
    void relayout();
    void notice (const juce::String& text);
    DownloadJob::Context makeContext() const;

    juce::Label label;
    juce::MessageListener* mainComponentListener;
    juce::Viewport viewport;
    DownCellList cellList;
    juce::Array<DownloadItem, juce::CriticalSection> queue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadPanel)
};
