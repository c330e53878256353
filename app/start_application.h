#pragma once

// Process entry: application object, main window, message loop.
int startApplication(int argc, char** argv);
