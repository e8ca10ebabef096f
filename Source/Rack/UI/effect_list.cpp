/*
 * Shows the effect library in two list boxes and passes clicks on as posted messages. A category
 * click posts the name back to the panel, whose handler loads the right-hand list; an effect click
 * makes the handler read both selections and send "category/name" to the owner. Adding and
 * deleting go through EffectLibrary, after which the affected list is read again. effects.category
 * records which category the effect names came from, and the hint, effect deletion and the library
 * listener depend on it.
 */
#include "Rack/UI/effect_list.h"
#include "App/Translation.h"
#include "App/LibraryChanges.h"
#include "Rack/UI/AddDirectoryWindow.h"
#include "Rack/UI/EffectLibraryAlerts.h"
#include "Rack/EffectLibrary.h"
#include "Rack/RackTexts.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }

    std::unique_ptr<juce::TextButton> makeButton (const char* caption, juce::Button::Listener* listener)
    {
        auto b = std::make_unique<juce::TextButton> (utf8 (caption));
        b->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        // JUCE's stock look draws a text button's outline in the combo box outline colour, so that
        // id is the one to set.
        b->setColour (juce::ComboBox::outlineColourId, EffectLibraryAlerts::outlineColour());
        b->addListener (listener);
        return b;
    }
}

//==============================================================================
void SourceItemListboxContents::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.fillAll (juce::Colours::white.withAlpha (0.8f));
        g.setColour (juce::Colour (0xff228b22));
        g.fillRect (0, 0, 3, height);
    }
    else
    {
        g.fillAll (row % 2 == 0 ? juce::Colour (238, 238, 238) : juce::Colour (221, 221, 221));
    }

    g.setColour (juce::Colours::black);
    // StringArray returns an empty string for an index out of range, so blank rows below the last
    // entry get their stripe but no text.
    g.drawText (names[row], 3, 0, width - 3, height, juce::Justification::centredLeft, true);
}

void SourceItemListboxContents::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // The message carries the category's name rather than its row, so it still means the same
    // category if the list is reloaded before delivery.
    if (juce::isPositiveAndBelow (row, names.size()))
        post (panel, msgShowCategoryEffects, 0, names[row]);
}

void SourceItemListboxContents2::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.fillAll (juce::Colours::white.withAlpha (0.1f));
        g.setColour (juce::Colour (0xff9acd32));
        g.fillRect (0, 0, 3, height);
    }

    g.setColour (juce::Colours::black);
    g.setFont ((float) height * 0.7f);
    g.drawText (names[row], 3, 0, width - 3, height, juce::Justification::centredLeft, true);
}

void SourceItemListboxContents2::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // No row is sent along: the handler reads both list selections when the message arrives.
    if (juce::isPositiveAndBelow (row, names.size()))
        post (panel, msgEffectRowClicked);
}

//==============================================================================
effect_list::effect_list (juce::MessageListener* ownerListener)
    : owner (ownerListener),
      addCategoryButton (makeButton ("加分类", this)),
      deleteCategoryButton (makeButton ("删分类", this)),
      deleteEffectButton (makeButton ("删除音效", this))
{
    categoryBox.setModel (&categories);
    effectBox.setModel (&effects);
    categoryBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (221, 221, 221));
    effectBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (238, 238, 238));

    addAndMakeVisible (*addCategoryButton);
    addAndMakeVisible (*deleteCategoryButton);
    addAndMakeVisible (*deleteEffectButton);
    addAndMakeVisible (categoryBox);
    addAndMakeVisible (effectBox);

    reloadCategories();

    // A download into the library shows at once.
    libraryListener = LibraryChanges::addListener ([this] (int library) {
        if (library != LibraryChanges::effects)
            return;
        // A category on view is read again in place. With none on view the first category is
        // opened as at construction, so a library that started empty fills itself after a
        // download.
        const auto shown = effects.category;
        reloadCategories();
        if (shown.isNotEmpty())
            reloadEffects (shown);
        else if (! categories.names.isEmpty())
        {
            categoryBox.selectRow (0);
            post (this, msgShowCategoryEffects, 0, categories.names[0]);
        }
    });

    // Show the first category's effects from the start.
    if (! categories.names.isEmpty())
    {
        // selectRow() only marks the row and does not count as a click, so the message that loads
        // the effects is posted by hand.
        categoryBox.selectRow (0);
        post (this, msgShowCategoryEffects, 0, categories.names[0]);
    }
}

effect_list::~effect_list()
{
    // The listener captured this, so it must go before the component does.
    LibraryChanges::removeListener (libraryListener);
    // The models are declared after the list boxes and so are destroyed first; detaching them
    // keeps the boxes from holding dead pointers.
    categoryBox.setModel (nullptr);
    effectBox.setModel (nullptr);
}

void effect_list::resized()
{
    addCategoryButton->setBounds (0, 0, 50, 20);
    deleteCategoryButton->setBounds (50, 0, 50, 20);
    deleteEffectButton->setBounds (100, 0, 80, 20);
    categoryBox.setBounds (0, 20, 100, getHeight() - 20);
    effectBox.setBounds (100, 20, getWidth() - 100, getHeight() - 20);
}

void effect_list::reloadCategories()
{
    categories.names = EffectLibrary::loadCategories();
    // updateContent() picks up the new row count; the repaint covers names that changed while the
    // count stayed the same. The panel's own repaint renews the hint, which depends on these
    // names.
    categoryBox.updateContent();
    categoryBox.repaint();
    repaint();
}

void effect_list::revealEffect (const juce::String& libraryName)
{
    // Splits at the first slash only: "a/b/c" gives category "a" and name "b/c". Without a slash
    // the whole text is the category and the name is empty.
    const auto category = libraryName.upToFirstOccurrenceOf ("/", false, false);
    const auto name = libraryName.fromFirstOccurrenceOf ("/", false, false);

    reloadCategories();
    const auto categoryRow = categories.names.indexOf (category);
    // An unknown category ends here, with the effect list left as it was.
    if (categoryRow < 0)
        return;

    categoryBox.selectRow (categoryRow);
    // Loaded directly instead of by message, because the names must be in place before the
    // effect's row is looked up.
    reloadEffects (category);
    if (const auto effectRow = effects.names.indexOf (name); effectRow >= 0)
        effectBox.selectRow (effectRow);
}

juce::String effect_list::getHint() const
{
    if (categories.names.isEmpty())
        return RackTexts::hintNoCategory();
    // An empty category string means that none has been opened yet, which gives no hint; only an
    // opened category without effects does.
    if (effects.names.isEmpty() && effects.category.isNotEmpty())
        return RackTexts::hintEmptyCategory();
    return {};
}

// Drawn over the children because the list boxes fill their own background and would cover a hint
// painted beneath them.
void effect_list::paintOverChildren (juce::Graphics& g)
{
    const auto hint = getHint();
    if (hint.isEmpty())
        return;

    // With no category at all the hint spans both lists; else it fills the empty effect list.
    const auto area = (categories.names.isEmpty() ? categoryBox.getBounds().getUnion (effectBox.getBounds())
                                                  : effectBox.getBounds()).reduced (6, 10);
    g.setColour (juce::Colour (0xff707070));
    g.setFont (13.0f);
    // Lists 300 high leave 280 after reduced(), and the hint uses the top 160. The scale of 1.0
    // forbids squeezing the letters, so long text wraps, over ten lines at most.
    g.drawFittedText (hint, area.withHeight (juce::jmin (area.getHeight(), 160)), juce::Justification::centredTop, 10, 1.0f);
}

void effect_list::reloadEffects (const juce::String& category)
{
    effects.category = category;
    effects.names = EffectLibrary::loadEffects (category);
    // The selection is kept by row number, so the old one would otherwise point at an unrelated
    // effect of the new category.
    effectBox.deselectAllRows();
    effectBox.updateContent();
    effectBox.repaint();
    repaint();
}

juce::Point<int> effect_list::dialogPlace (juce::Component& button)
{
    // The offset equals the button height set in resized(): a button at (300, 400) puts the dialog
    // at (300, 420), along its lower edge.
    return button.getScreenPosition() + juce::Point<int> (0, 20);
}

void effect_list::addCategory()
{
    const auto name = AddDirectoryWindow::run (dialogPlace (*addCategoryButton));
    if (name.isEmpty())
        return;

    // An existing folder is no error and adds no second entry.
    EffectLibrary::addCategory (name);
    reloadCategories();
}

void effect_list::deleteCategory()
{
    if (categoryBox.getNumSelectedRows() != 1)
    {
        EffectLibraryAlerts::inform (utf8 ("请选择一个类别先!"), this);
        return;
    }

    if (! EffectLibraryAlerts::confirm (utf8 ("确定要删除这个类别吗,类别中的所有音效都将被删除!"),
                                        juce::MessageBoxIconType::InfoIcon, this))
        return;

    // The name is looked up through the selected row, so this must come before the selection is
    // cleared and the categories are reloaded.
    EffectLibrary::deleteCategory (categories.names[categoryBox.getSelectedRow()]);

    // Forgetting the category along with its names keeps the hint from calling it empty and a
    // later library change from loading it again.
    effects.names.clear();
    effects.category = {};
    effectBox.deselectAllRows();
    effectBox.updateContent();
    categoryBox.deselectAllRows();
    reloadCategories();
    effectBox.repaint();

    EffectLibraryAlerts::inform (utf8 ("完成删除工作!"), this);
}

void effect_list::deleteEffect()
{
    const auto row = effectBox.getSelectedRow();
    // With nothing selected the row is -1, which this check rejects too.
    if (! juce::isPositiveAndBelow (row, effects.names.size()))
    {
        EffectLibraryAlerts::warn (utf8 ("请选择一个音效,再删除!"), this);
        return;
    }

    if (! EffectLibraryAlerts::confirm (utf8 ("你确定要删除此音效吗?"), juce::MessageBoxIconType::WarningIcon, this))
        return;

    // Uses the category the names were loaded from, not the row selected on the left.
    EffectLibrary::deleteEffect (effects.category, effects.names[row]);
    reloadEffects (effects.category);
}

void effect_list::buttonClicked (juce::Button* button)
{
    if (button == addCategoryButton.get())          addCategory();
    else if (button == deleteCategoryButton.get())  deleteCategory();
    else if (button == deleteEffectButton.get())    deleteEffect();
}

void effect_list::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    if (m->getType() == msgShowCategoryEffects)
    {
        reloadEffects (m->getText());
    }
    else if (m->getType() == msgEffectRowClicked)
    {
        // Both rows are checked again here, since the lists may have changed between the click and
        // the delivery of its message.
        const auto categoryRow = categoryBox.getSelectedRow();
        const auto effectRow = effectBox.getSelectedRow();
        if (juce::isPositiveAndBelow (categoryRow, categories.names.size())
            && juce::isPositiveAndBelow (effectRow, effects.names.size()))
            post (owner, msgLoadEffect, 0, categories.names[categoryRow] + "/" + effects.names[effectRow]);
    }
}
