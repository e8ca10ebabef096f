#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The category rows of the library: names as loaded. Clicking a row asks
    the panel (message 5) to show that category's effects. Message thread. */
class SourceItemListboxContents : public juce::ListBoxModel
{
public:
    explicit SourceItemListboxContents (juce::MessageListener* panel) : panel (panel) {}

    int getNumRows() override { return names.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    juce::StringArray names;

private:
    juce::MessageListener* panel;
};

/** The effect rows of the shown category. Clicking a row asks the panel
    (message 4) to make it the running effect. Message thread. */
class SourceItemListboxContents2 : public juce::ListBoxModel
{
public:
    explicit SourceItemListboxContents2 (juce::MessageListener* panel) : panel (panel) {}

    int getNumRows() override { return names.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    juce::StringArray names;
    juce::String category;

private:
    juce::MessageListener* panel;
};

/** The effect library: categories on the left, the effects of the selected
    one on the right, and buttons to add a category, delete it, and delete an
    effect. Picking an effect posts message 3 with its library name to the
    owner. Lists are read from the folders (EffectLibrary.h) whenever they
    are reloaded. Message thread. */
class effect_list : public juce::Component,
                    public juce::Button::Listener,
                    public juce::MessageListener
{
public:
    explicit effect_list (juce::MessageListener* owner);
    ~effect_list() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void handleMessage (const juce::Message&) override;

    /** The three actions (the buttons run them). */
    void addCategory();
    void deleteCategory();
    void deleteEffect();

    /** Reads the categories again and shows them. */
    void reloadCategories();
    /** Reads the effects of a category again and shows them. */
    void reloadEffects (const juce::String& category);

    /** Reads the lists again and selects an effect by its library name
        ("category/name"): a newly saved effect shows at once. */
    void revealEffect (const juce::String& libraryName);

    /** What the lists say while they are empty (none when they are not). */
    juce::String getHint() const;
    void paintOverChildren (juce::Graphics&) override;

    juce::ListBox& getCategoryBox() noexcept           { return categoryBox; }
    juce::ListBox& getEffectBox() noexcept             { return effectBox; }
    const juce::StringArray& getCategories() const     { return categories.names; }
    const juce::StringArray& getEffects() const        { return effects.names; }
    juce::TextButton& getAddCategoryButton() noexcept    { return *addCategoryButton; }
    juce::TextButton& getDeleteCategoryButton() noexcept { return *deleteCategoryButton; }
    juce::TextButton& getDeleteEffectButton() noexcept   { return *deleteEffectButton; }

private:
    /** Where a dialog opened by the button goes: the button's screen position, 20 pixels lower. */
    static juce::Point<int> dialogPlace (juce::Component& button);

    juce::ListBox categoryBox;
    juce::ListBox effectBox;
    int libraryListener = 0;
    juce::MessageListener* owner;
    SourceItemListboxContents categories { this };
    SourceItemListboxContents2 effects { this };
    std::unique_ptr<juce::TextButton> addCategoryButton, deleteCategoryButton, deleteEffectButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (effect_list)
};
