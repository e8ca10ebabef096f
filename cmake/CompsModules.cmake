# The file names under which the program looks for its outside de-noise and
# voice-changer modules in "comps" (the build puts the project's own plug-ins
# there under these names; install rules use them too). One place for both
# the build and the program (OutsideProcessors.cpp gets them as definitions).
set(ZUV_COMPS_DENOISER "zuvtone-denoise.so" CACHE INTERNAL "")
set(ZUV_COMPS_VOICE_CHANGER "zuvtone-voicechanger.so" CACHE INTERNAL "")
