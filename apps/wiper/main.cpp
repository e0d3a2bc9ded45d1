// The wiper program's entry point.
#include "wiper_application.h"

int main() { return 0; }
