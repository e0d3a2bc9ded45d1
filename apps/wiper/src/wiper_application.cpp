#include "wiper_application.h"

WiperApplication::WiperApplication() : FXQDaApp(FXWString(u"wiper"), FXWString(u"wiper")) {}
