#pragma once

#include <juce_core/juce_core.h>

/** Taking an effect file from outside the library (a file handed to the program
    on its command line or by a file manager) into the library's "导入" category.

    The file must be an effect document (enciphered, or plain XML with the effect
    root); it is stored enciphered under its own file name, so the library and
    the effect loader see it like any other effect. Logic only; any thread. */
namespace EffectImport
{
    /** The library category imported effects go to. */
    juce::String categoryName();

    /** The effect name a file is imported under: its name without the extension. */
    juce::String effectNameFor (const juce::File& source);

    /** Where the file lands: <program folder>/effect/导入/<name>.efx. */
    juce::File targetFor (const juce::File& source);

    /** The library name ("导入/<name>") the engine page loads the effect by. */
    juce::String libraryNameFor (const juce::File& source);

    /** The enciphered effect document of the file, or a failure saying why it is not one. */
    juce::Result readEffect (const juce::File& source, juce::MemoryBlock& encoded);

    /** Checks the file and writes it into the library (replacing an effect of the
        same name). Nothing is written when the file is not an effect. */
    juce::Result importFile (const juce::File& source);
}
