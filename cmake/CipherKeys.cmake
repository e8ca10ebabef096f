# Keys of the enciphered documents, each three 32-bit words (12 bytes, little
# endian). They are build settings: change them here and nowhere else. Files
# made with one set of keys can only be read by a build with the same keys.
set(ZUV_EFFECT_KEY       "0x7a75766eu,0x65666678u,0x2e6b6579u" CACHE STRING "Effect file key (three 32-bit words)")
set(ZUV_SOUNDCACHE_KEY   "0x736e6463u,0x61636865u,0x2e6b6579u" CACHE STRING "Sign-in record key (three 32-bit words)")
set(ZUV_SERVICECONFIG_KEY "0x73657276u,0x69636563u,0x66676b79u" CACHE STRING "Service configuration key (three 32-bit words)")
set(ZUV_SERVICECONFIG_FILE "zuv-service.dat" CACHE STRING "Service configuration file name in the program folder")
