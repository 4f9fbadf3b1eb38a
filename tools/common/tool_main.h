// Each tool's own main, called with its command line in UTF-8 on every system: on Windows
// from the wide command line, converted once before the tool sees it.
#ifndef DDSPULSE_TOOLS_TOOL_MAIN_H
#define DDSPULSE_TOOLS_TOOL_MAIN_H

int ddspulse_tool_main(int argc, char** argv);

#endif
