/*
 * Hands the command line on unchanged and returns the tool's status.
 */
#include "tool_main.h"

int main(int argc, char** argv) {
    return ddspulse_tool_main(argc, argv);
}
