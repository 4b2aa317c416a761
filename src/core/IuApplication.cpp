/*
 * Holds the storage of the shared controller reference, which starts out empty.
 */
#include "core/IuApplication.h"

std::shared_ptr<IuApplication> g_AppIntf;
