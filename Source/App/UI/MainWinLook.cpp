#include "App/UI/MainWinLook.h"
