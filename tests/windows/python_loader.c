/* Loads DLLs the way CPython's ctypes does on Windows, following a plan of steps, one a line
 * (UTF-8), as the Python package would take them:
 *   folder PATH   os.add_dll_directory(PATH): AddDllDirectory
 *   load PATH     ctypes.CDLL(PATH) for a full path: LoadLibraryExW with the default folders
 *                 and the DLL's own folder
 *   module NAME   a module already loaded, by name (the driver the board library imported)
 *   resolve NAME  a function of the last library loaded or module named: GetProcAddress
 * Prints what it loaded and how many functions it found; exits 1 at the first step that fails,
 * naming it, and 2 when the plan cannot be read. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

enum { kLongestLine = 4096 };

static int wide(const char* text, wchar_t* out, int size) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, size) > 0;
}

static void strip_line_end(char* line) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
}

struct Loader {
    HMODULE library;
    char name[kLongestLine];
    int resolved;
};

static void report_library(const struct Loader* loader) {
    if (loader->library != NULL) printf("%s: %d functions\n", loader->name, loader->resolved);
}

static int fail(const char* what, const char* argument) {
    fprintf(stderr, "python_loader: %s %s: Windows error %lu\n", what, argument,
            (unsigned long)GetLastError());
    return 1;
}

/* One step of the plan; 0 when it was done. */
static int take_step(struct Loader* loader, const char* verb, const char* argument) {
    wchar_t path[kLongestLine];
    if (strcmp(verb, "resolve") == 0) {
        if (loader->library == NULL) return fail("no library loaded to resolve", argument);
        if (GetProcAddress(loader->library, argument) == NULL) {
            fprintf(stderr, "python_loader: %s does not export %s\n", loader->name, argument);
            return 1;
        }
        ++loader->resolved;
        return 0;
    }
    if (!wide(argument, path, kLongestLine)) return fail("not UTF-8:", argument);
    if (strcmp(verb, "folder") == 0) {
        return AddDllDirectory(path) != NULL ? 0 : fail("cannot register the folder", argument);
    }
    report_library(loader);
    loader->resolved = 0;
    if (strcmp(verb, "load") == 0) {
        loader->library = LoadLibraryExW(
            path, NULL, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
    } else if (strcmp(verb, "module") == 0) {
        loader->library = GetModuleHandleW(path);
    } else {
        fprintf(stderr,
                "python_loader: the plan's step \"%s\" is none of folder, load, module, "
                "resolve\n",
                verb);
        return 2;
    }
    strcpy(loader->name, argument);
    if (loader->library == NULL) {
        return fail(strcmp(verb, "load") == 0 ? "cannot load" : "no module loaded by the name",
                    argument);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: python_loader PLAN\n");
        return 2;
    }
    FILE* plan = fopen(argv[1], "rb");
    if (plan == NULL) {
        fprintf(stderr, "python_loader: cannot open the plan %s\n", argv[1]);
        return 2;
    }
    struct Loader loader = {NULL, "", 0};
    char line[kLongestLine];
    int status = 0;
    while (status == 0 && fgets(line, sizeof line, plan) != NULL) {
        strip_line_end(line);
        char* space = strchr(line, ' ');
        if (space == NULL) {
            fprintf(stderr, "python_loader: a step without an argument: \"%s\"\n", line);
            status = 2;
            break;
        }
        *space = '\0';
        status = take_step(&loader, line, space + 1);
    }
    fclose(plan);
    if (status == 0) report_library(&loader);
    return status;
}
