/*
 * Implements the tile behaviour common to both grids: playing a clip, choosing a hotkey from a
 * menu or a capture dialog, and deleting the sound. The tile updates its own label and colour at
 * once, then posts the change for the grid to record. Menus and dialogs can outlast the tile,
 * since the grid may rebuild meanwhile, so code that resumes after one checks a SafePointer before
 * touching members. Subclasses hook in through addMenuItems() and handleOtherMenuItem().
 */
#include "CheerBoard/UI/SoundTile.h"
#include "App/Translation.h"
#include "CheerBoard/UI/BoardAlerts.h"
#include "CheerBoard/UI/HotKeyDialog.h"
#include "CheerBoard/UI/SoundTileLook.h"
#include "CheerBoard/KeyCode.h"
#include "CheerBoard/SoundLibrary.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

namespace
{
    // Digit d has id d + 1, so number pad 5 is item 6. Ids above customItem belong to the
    // subclasses.
    constexpr int clearItem = 1, firstNumberPadItem = 2, lastNumberPadItem = 10, customItem = 11;
}

SoundTile::SoundTile (const juce::String& name, const juce::String& cat, int code,
                      juce::MessageListener* g, const juce::String& playText)
    : grid (g), soundName (name), category (cat), keyCode (code)
{
    setLookAndFeel (&look.get());

    playButton.setButtonText (playText);
    playButton.setTooltip (playText);
    SoundTileLook::markAsPlayButton (playButton);
    menuButton.setButtonText (juce::String::fromUTF8 ("▼"));
    deleteButton.setButtonText (juce::String::fromUTF8 ("×"));
    hotkeyLabel.setText (KeyCode::tileLabel (keyCode), juce::dontSendNotification);
    hotkeyLabel.setJustificationType (juce::Justification::centred);
    hotkeyLabel.setFont (juce::Font (13.0f));

    for (auto* b : { &playButton, &menuButton, &deleteButton })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }
    addAndMakeVisible (hotkeyLabel);
    setSize (150, 60);
}

SoundTile::~SoundTile()
{
    // Detaches the shared look before the member holding it is released, which may destroy it if
    // this is the last tile.
    setLookAndFeel (nullptr);
}

juce::String SoundTile::getSoundKey() const
{
    return SoundLibrary::soundKey (category, soundName);
}

juce::String SoundTile::getClipPath() const
{
    return SoundLibrary::clipPath (category, soundName);
}

void SoundTile::paint (juce::Graphics& g)
{
    // Key code 0 means the tile has no hotkey.
    g.setColour (juce::Colour (keyCode == 0 ? 0xffd3d3d3 : 0xffffc0cb));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

void SoundTile::resized()
{
    playButton.setBounds (0, 0, 130, 40);
    menuButton.setBounds (130, 0, 20, 20);
    deleteButton.setBounds (130, 20, 20, 20);
    hotkeyLabel.setBounds (0, 40, 150, 20);
}

juce::Point<int> SoundTile::getMenuPosition() const
{
    return getScreenPosition() + juce::Point<int> (0, 60);
}

void SoundTile::buttonClicked (juce::Button* b)
{
    if (b == &playButton)
    {
        // The same message serves for starting and stopping; the toggle value leaves the decision
        // to the receiver.
        post (grid, msgPlayClip, playClipToggles, getClipPath());
    }
    else if (b == &menuButton)
    {
        // After a dialog closed the window may not have the focus back, and a
        // menu opened then closes itself at once: take the focus first.
        if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
            peer->grabFocus();

        const auto at = getMenuPosition();
        // The menu is asynchronous, so the tile may be deleted before an answer comes. The 1 × 1
        // target area makes the menu open at the tile's lower left corner.
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                                    [self = juce::Component::SafePointer<SoundTile> (this)] (int result) {
                                        if (self != nullptr)
                                            self->handleMenuResult (result);
                                    });
    }
    else if (b == &deleteButton)
    {
        deleteSound();
    }
}

juce::PopupMenu SoundTile::createMenu()
{
    juce::PopupMenu menu;
    menu.addItem (clearItem, tr8 ("清除快捷键"));
    for (int digit = 1; digit <= 9; ++digit)
        menu.addItem (firstNumberPadItem + digit - 1, tr8 ("设置快捷键为小键盘 ") + juce::String (digit));
    menu.addItem (customItem, tr8 ("自定义快捷键..."));
    addMenuItems (menu);
    return menu;
}

// The order of the branches matters: the last one takes every id above customItem, and 0 from a
// dismissed menu falls through them all.
void SoundTile::handleMenuResult (int itemId)
{
    if (itemId == clearItem)
    {
        if (keyCode != 0)
            post (grid, msgRemoveHotkey, keyCode);
        setKeyCode (0);
    }
    else if (itemId >= firstNumberPadItem && itemId <= lastNumberPadItem)
    {
        // The old key is released before assignKey() overwrites keyCode, the only record here of
        // which entry to remove. Item 6 then gives 6 - 2 + 1 = 5, the digit to assign.
        if (keyCode != 0)
            post (grid, msgRemoveHotkey, keyCode);
        assignKey (KeyCode::numberPad (itemId - firstNumberPadItem + 1));
    }
    else if (itemId == customItem)
    {
        // The capture dialog runs modally and the tile may be gone when it returns. A code of 0
        // means no key was chosen, and the present hotkey stays.
        juce::Component::SafePointer<SoundTile> self (this);
        const auto code = HotKeyDialog::run (getMenuPosition());
        if (self == nullptr || code == 0)
            return;

        post (grid, msgRemoveHotkey, keyCode);
        assignKey (code);
    }
    else if (itemId > customItem)
    {
        handleOtherMenuItem (itemId);
    }
}

void SoundTile::assignKey (int newCode)
{
    // Replaces the old code, so callers must post its removal beforehand.
    setKeyCode (newCode);
    post (grid, msgAssignHotkey, newCode, getSoundKey());
}

void SoundTile::setKeyCode (int newCode)
{
    keyCode = newCode;
    hotkeyLabel.setText (KeyCode::tileLabel (keyCode), juce::dontSendNotification);
    repaint();
}

void SoundTile::setPlaying (bool shouldShowStop)
{
    // Returning early when nothing changes spares the button a needless update, as showPlaying()
    // calls this on every tile.
    if (playing == shouldShowStop)
        return;
    playing = shouldShowStop;
    SoundTileLook::setShowsStop (playButton, playing);
    playButton.setTooltip (playing ? tr8 ("停止: ") + playButton.getButtonText() : playButton.getButtonText());
}

void SoundTile::deleteSound()
{
    // The confirmation is modal, so the tile can vanish while it is open; the pointer is tested
    // before any member is used.
    juce::Component::SafePointer<SoundTile> self (this);
    if (! BoardAlerts::confirm (tr8 ("确认删除此特效声吗?"), this) || self == nullptr)
        return;

    // The file is deleted before the messages go out, so a grid that lists the category again no
    // longer finds it. The hotkey is released ahead of that relisting.
    SoundLibrary::deleteSound (category, soundName);
    if (keyCode != 0)
        post (grid, msgRemoveHotkey, keyCode);
    post (grid, msgRelistCategory, 0, category);
}
