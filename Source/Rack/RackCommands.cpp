/*
 * Adds three commands to the command-line tool: one prints the XML of an effect file, one builds
 * an effect file from XML, and one runs a WAV file through an effect. The handlers share no state.
 * Each checks its argument count, turns its paths into files, leaves the real work to
 * EffectFileFormat or EffectRenderer, and returns 2 for wrong usage, 1 for a failure and 0 for
 * success. The table entries at the end tie each handler to its command name.
 */
#include "Tool/ToolCommands.h"
#include "Rack/EffectFileFormat.h"
#include "Rack/EffectRenderer.h"
#include "App/AtomicWrite.h"
#include "App/SafeXml.h"
#include "App/Utf8Text.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // A relative path is taken from the working directory, while an absolute one comes back
    // unchanged, so callers pass on what the user typed.
    juce::File argumentFile (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    int efxDecode (const juce::StringArray& args)
    {
        if (args.size() != 1)
        {
            ToolCommands::err ("usage: zuvtool efx-decode <file.efx>");
            return 2;
        }

        const auto file = argumentFile (args[0]);
        juce::MemoryBlock data;
        if (const auto read = EffectFileFormat::readFile (file, data); read != BoundedFile::Status::ok)
        {
            ToolCommands::err ("zuvtool: " + BoundedFile::describe (read, file, BoundedFile::Limit::effect));
            return 1;
        }

        // Both steps must succeed before anything is printed: text that deciphers but does not
        // decode to an effect is refused. The decoded tree serves only as this check, so the
        // output is the stored text less its trailing whitespace, not a re-serialised copy.
        const auto text = EffectFileFormat::decipherText (data);
        if (! text.has_value() || EffectFileFormat::decode (data) == nullptr)
        {
            ToolCommands::err ("zuvtool: " + file.getFullPathName() + " is not an effect file (or was made with another key)");
            return 1;
        }

        ToolCommands::out (text->trimEnd());
        return 0;
    }

    int efxEncode (const juce::StringArray& args)
    {
        if (args.size() != 2)
        {
            ToolCommands::err ("usage: zuvtool efx-encode <effect.xml> <file.efx>");
            return 2;
        }

        const auto source = argumentFile (args[0]);
        // The outcome comes back separately from the text, so a file that could not be read is not
        // mistaken for an empty one.
        BoundedFile::Status read {};
        const auto text = Utf8Text::loadFile (source, BoundedFile::Limit::effect, &read);
        if (read != BoundedFile::Status::ok)
        {
            ToolCommands::err ("zuvtool: " + BoundedFile::describe (read, source, BoundedFile::Limit::effect));
            return 1;
        }

        // The same parser as every document from outside: JUCE's own recurses
        // once per nesting level and overflows the stack on a deep document.
        auto root = SafeXml::parse (text);
        if (root == nullptr)
        {
            ToolCommands::err ("zuvtool: " + source.getFullPathName() + " is not XML this program reads (at most "
                               + juce::String (SafeXml::maxDepth) + " levels deep)");
            return 1;
        }
        // Tested before isEffectRoot so that a wrong root element gets its own message; a refusal
        // further down can then be reported as too many filters or connections.
        if (! root->getTagName().equalsIgnoreCase (EffectFileFormat::rootTag))
        {
            ToolCommands::err ("zuvtool: the root element of " + source.getFullPathName() + " is <"
                               + root->getTagName() + ">, an effect needs <" + EffectFileFormat::rootTag + ">");
            return 1;
        }
        if (! EffectFileFormat::isEffectRoot (root.get()))
        {
            ToolCommands::err ("zuvtool: " + source.getFullPathName() + " has more than "
                               + juce::String (EffectFileFormat::maxFilters) + " filters or "
                               + juce::String (EffectFileFormat::maxConnections) + " connections");
            return 1;
        }

        const auto target = argumentFile (args[1]);
        // The parsed tree is encoded, not the source text, so nothing is written until every check
        // above has passed.
        if (! writeFileAtomically (target, EffectFileFormat::encode (*root)))
        {
            ToolCommands::err ("zuvtool: cannot write " + target.getFullPathName());
            return 1;
        }

        ToolCommands::out ("wrote " + target.getFullPathName());
        return 0;
    }

    int efxRender (const juce::StringArray& args)
    {
        if (args.size() != 3)
        {
            ToolCommands::err ("usage: zuvtool efx-render <file.efx> <in.wav> <out.wav>");
            return 2;
        }

        juce::ScopedJuceInitialiser_GUI juce;   // plug-ins need a message thread
        // The JUCE initialiser above stays in scope until the function returns, so the whole
        // render runs inside its lifetime.
        const auto result = EffectRenderer::renderFile (argumentFile (args[0]), argumentFile (args[1]), argumentFile (args[2]));
        if (result.failed())
        {
            ToolCommands::err ("zuvtool: " + result.getErrorMessage());
            return 1;
        }

        ToolCommands::out ("wrote " + argumentFile (args[2]).getFullPathName());
        return 0;
    }

    // Initialising this constant is what registers the commands, so no other code here has to call
    // add. The && chain stops at the first add that returns false, and the commands after it are
    // then not registered.
    const bool registered = ToolCommands::add ({ "efx-decode", "<file.efx>",
                                                 "print the XML of an effect file",
                                                 efxDecode })
                         && ToolCommands::add ({ "efx-encode", "<effect.xml> <file.efx>",
                                                 "write an effect file from an effect's XML",
                                                 efxEncode })
                         && ToolCommands::add ({ "efx-render", "<file.efx> <in.wav> <out.wav>",
                                                 "run a WAV file through an effect (plug-ins from the program folder's vst and comps)",
                                                 efxRender });
}
