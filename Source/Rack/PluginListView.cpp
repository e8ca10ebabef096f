#include "Rack/PluginListView.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/RackTexts.h"
#include <algorithm>

namespace
{
    using PluginListView::Group;

    juce::String fullName (const juce::PluginDescription& d)
    {
        return d.descriptiveName.length() > d.name.length() ? d.descriptiveName : d.name;
    }

    bool matches (const juce::PluginDescription& d, const juce::StringArray& words)
    {
        const auto haystack = d.name + " " + d.descriptiveName + " " + d.manufacturerName + " "
                            + PluginListView::formatTag (d) + " " + d.pluginFormatName + " " + d.category;
        return std::all_of (words.begin(), words.end(), [&] (const juce::String& w) { return haystack.containsIgnoreCase (w); });
    }
}

namespace PluginListView
{
    Group groupOf (const juce::PluginDescription& d)
    {
        if (d.pluginFormatName == InternalPluginFormat::getFormatName())
            return Group::builtIn;

        // What cannot take the voice in: instruments, generators and MIDI-only plug-ins.
        const auto& c = d.category;
        if (d.isInstrument || c.containsIgnoreCase ("synth") || c.containsIgnoreCase ("instrument")
            || c.containsIgnoreCase ("generator") || d.numInputChannels <= 0)
            return Group::instrument;

        if (c.containsIgnoreCase ("analy") || c.containsIgnoreCase ("meter"))
            return Group::meter;

        return Group::effect;
    }

    std::vector<Row> build (const juce::Array<juce::PluginDescription>& builtIns,
                            const juce::Array<juce::PluginDescription>& scanned,
                            const juce::String& search, bool showInstruments)
    {
        auto words = juce::StringArray::fromTokens (search, " \t", {});
        words.removeEmptyStrings();

        std::vector<Row> rows;
        const auto add = [&] (const juce::PluginDescription& d, int index, bool builtIn)
        {
            const auto group = builtIn ? Group::builtIn : groupOf (d);
            if (group == Group::instrument && ! showInstruments)
                return;
            if (matches (d, words))
                rows.push_back ({ group, index, d });
        };

        for (int i = 0; i < builtIns.size(); ++i)
            add (builtIns.getReference (i), i, true);
        for (int i = 0; i < scanned.size(); ++i)
            add (scanned.getReference (i), i, false);

        std::stable_sort (rows.begin(), rows.end(), [] (const Row& a, const Row& b)
        {
            if (a.group != b.group)
                return a.group < b.group;
            if (a.group == Group::builtIn)
                return a.index < b.index;   // in the order the rack offers them
            if (const auto byName = shortName (a.description).compareNatural (shortName (b.description)); byName != 0)
                return byName < 0;
            if (const auto byFormat = formatTag (a.description).compare (formatTag (b.description)); byFormat != 0)
                return byFormat < 0;
            return a.description.manufacturerName.compareIgnoreCase (b.description.manufacturerName) < 0;
        });
        return rows;
    }

    juce::String formatTag (const juce::PluginDescription& d)
    {
        if (d.pluginFormatName == InternalPluginFormat::getFormatName())
            return RackTexts::builtInTag();
        if (d.pluginFormatName == "VST")
            return "VST2";
        return d.pluginFormatName;
    }

    juce::String shortName (const juce::PluginDescription& d)
    {
        // A VST 2 module may be listed under its file's name; its product name says more.
        const auto fileStem = juce::File::createFileWithoutCheckingPath (d.fileOrIdentifier).getFileNameWithoutExtension();
        const auto name = (d.name == fileStem && d.descriptiveName.trim().isNotEmpty() ? d.descriptiveName : d.name).trim();
        const auto maker = d.manufacturerName.trim().upToFirstOccurrenceOf (" ", false, false);
        if (maker.length() >= 2 && name.startsWithIgnoreCase (maker + " ") && name.length() > maker.length() + 1)
            return name.substring (maker.length() + 1).trimStart();
        return name;
    }

    juce::String detailLine (const juce::PluginDescription& d)
    {
        const auto maker = d.manufacturerName.trim();
        return maker.isEmpty() ? formatTag (d) : formatTag (d) + juce::String::fromUTF8 (" · ") + maker;
    }

    juce::String tooltip (const juce::PluginDescription& d)
    {
        juce::StringArray lines { fullName (d), RackTexts::formatLabel() + formatTag (d) };
        if (d.manufacturerName.isNotEmpty()) lines.add (RackTexts::makerLabel() + d.manufacturerName);
        if (d.category.isNotEmpty())         lines.add (RackTexts::categoryLabel() + d.category);
        if (d.version.isNotEmpty())          lines.add (RackTexts::versionLabel() + d.version);
        if (d.pluginFormatName != InternalPluginFormat::getFormatName())
            lines.add (RackTexts::fileLabel() + d.fileOrIdentifier);
        return lines.joinIntoString ("\n");
    }
}
