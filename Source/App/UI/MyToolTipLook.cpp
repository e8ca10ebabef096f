#include "App/UI/MyToolTipLook.h"
