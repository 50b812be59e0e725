// The pictures of our own making live with the program; tests include them from here too.
#pragma once
#include "app/samples/picturegen.h"
