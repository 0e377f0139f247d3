#include "app/WindowTable.h"
