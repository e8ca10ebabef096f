#include "App/UI/LeftPanel.h"
#include "App/Translation.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"
#include "App/ServiceConfig.h"
#include "Platform/WindowState.h"

namespace
{
    struct ItemInfo
    {
        const char* colouredImage;
        const char* greyImage;
        int slot;
        int messageCode;
        const char* tooltip;
    };

    // Rows must stand in the order of the Item enum, because they are looked up by its value. The
    // slot is separate and sets the place on screen: recordStudio is row 4 but sits in slot 3,
    // above news in slot 4.
    const ItemInfo items[] = {
        { "yunjijia.png",                "yunjijia-grey.png",                1, msgShowEnginePage,   "音效引擎" },
        { "hecaisheng.png",              "hecaisheng-grey.png",              2, msgShowCheerBoard,   "喝彩声" },
        { "jiaocheng.png",               "jiaocheng-grey.png",               4, msgShowNewsPage,     "教程与资讯" },
        { "xiazaixiang.png",             "xiazaixiang-grey.png",             5, msgShowDownloads,    "下载箱" },
        { "record-studio-left-icon.png", "record-studio-left-icon-grey.png", 3, msgShowRecordStudio, "录音棚" },
        { "setting-icon.png",            "setting-icon-grey.png",            6, msgShowSettings,     "设置" },
    };

    juce::Image loadImage (const char* name)
    {
        return juce::ImageCache::getFromFile (juce::File (getProgramFolder() + "/images/" + name));
    }
}

int LeftPanel::messageCodeFor (Item item)
{
    return items[item].messageCode;
}

LeftPanel::LeftPanel (juce::MessageListener* right, juce::MessageListener* main)
    : portrait (main), rightPanel (right), mainComponent (main)
{
    for (int i = 0; i < numItems; ++i)
    {
        colouredImages[(size_t) i] = loadImage (items[i].colouredImage);
        greyImages[(size_t) i] = loadImage (items[i].greyImage);

        auto& button = buttons[(size_t) i];
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button.setTooltip (tr8 (items[i].tooltip));
        button.addListener (this);
    }
    showActive (effectRack);

    link.setButtonText (tr8 ("官网"));
    link.setURL (juce::URL (serviceAddress()));   // the product's web site
    link.setFont (juce::Font (16.0f), false, juce::Justification::centred);
    link.setColour (juce::HyperlinkButton::textColourId, juce::Colours::white);
    link.setTooltip (tr8 ("打开 Zuvtone 官网"));

    addAndMakeVisible (portrait);
    for (auto& button : buttons)
        addAndMakeVisible (button);
    addAndMakeVisible (link);
}

LeftPanel::~LeftPanel()
{
    for (auto& button : buttons)
        button.removeListener (this);
}

void LeftPanel::showActive (Item active)
{
    activeItem = active;

    for (int i = 0; i < numItems; ++i)
    {
        auto& button = buttons[(size_t) i];
        if (i == active)
        {
            // One image serves the normal, hover and pressed states; the opacity falls from 1.0 to
            // 0.9 to 0.7 instead.
            const auto& image = colouredImages[(size_t) i];
            button.setImages (false, false, true,
                              image, 1.0f, {}, image, 0.9f, {}, image, 0.7f, {});
        }
        else
        {
            const auto& image = greyImages[(size_t) i];
            button.setImages (false, false, true,
                              image, 1.0f, {}, image, 0.8f, {}, image, 0.6f, {});
        }
    }
}

void LeftPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (51, 51, 51));
}

void LeftPanel::resized()
{
    portrait.setBounds (10, 10, 40, 60);

    // Slots run from the top, 30 pixels apart, the first 30 pixels under the portrait.
    for (int i = 0; i < numItems; ++i)
        buttons[(size_t) i].setBounds (15, portrait.getBottom() + 30 + (items[i].slot - 1) * 60, 30, 30);

    // The link takes the place of a seventh slot: the portrait ends at 70, slot 1 starts at 100,
    // slot 6 at 400 and the link at 460.
    link.setBounds (10, portrait.getBottom() + 30 + 6 * 60, 40, 30);
}

void LeftPanel::buttonClicked (juce::Button* clicked)
{
    for (int i = 0; i < numItems; ++i)
        if (clicked == &buttons[(size_t) i])
        {
            showActive ((Item) i);
            post (rightPanel, items[i].messageCode);
        }
}

void LeftPanel::handleMessage (const juce::Message&)
{
}

void LeftPanel::mouseDown (const juce::MouseEvent& e)
{
    // Notes where in the window the mouse went down; mouseDrag() keeps that point under the
    // pointer.
    if (auto* window = getTopLevelComponent())
        dragger.startDraggingComponent (window, e.getEventRelativeTo (window));
}

void LeftPanel::mouseDrag (const juce::MouseEvent& e)
{
    auto* window = getTopLevelComponent();
    if (window == nullptr)
        return;

    if (auto* peer = window->getPeer())
        if (peer->isFullScreen() || isWindowMaximised (peer))
            return;

    dragger.dragComponent (window, e.getEventRelativeTo (window), nullptr);
}

void LeftPanel::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto* window = getTopLevelComponent())
        window->postCommandMessage (commandToggleMaximise);
}

void LeftPanel::showNotice (const juce::String& text)
{
    juce::AttributedString message;
    message.append (text, juce::Font (14.0f), juce::Colours::black);

    // The bubble lives in the main component so it can reach over the page area.
    if (notice.getParentComponent() == nullptr && getParentComponent() != nullptr)
        getParentComponent()->addChildComponent (notice);

    // 2000 is in milliseconds. A click also hides the bubble, and the final false keeps it from
    // deleting itself, which a member must not do.
    notice.showAt (&buttons[downloads], message, 2000, true, false);
}

void LeftPanel::startUserInfo (const juce::String& accountId)
{
    portrait.startUserInfo (accountId);
}
