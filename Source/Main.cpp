// Zuvtone: live voice and sound assistant.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.

#include "App/AssistantApplication.h"
#include "App/ProgramFolder.h"
#include "App/ServiceConfig.h"
#include "Platform/XDisplay.h"

#include <iostream>

namespace
{
    juce::JUCEApplicationBase* createApplication()
    {
        return new AssistantApplication();   // owned and deleted by JUCE's application main
    }
}

int main (int argc, char* argv[])
{
    // An installed program keeps its data in the user's folder, seeded from the
    // installed tree on the first start (the default service configuration among it).
    seedProgramFolder();

    // The service addresses come first: without them there is nothing to start.
    if (! ServiceConfig::load())
    {
        std::cerr << "Zuvtone: cannot load the service configuration "
                  << ServiceConfig::getDefaultFile().getFullPathName() << std::endl;
        return 1;
    }

    // JUCE needs an X display; without one it would crash on the first window.
    if (! hasXDisplay())
    {
        std::cerr << "Zuvtone: no X display (set DISPLAY, or use scripts/run.sh, which starts one)" << std::endl;
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
