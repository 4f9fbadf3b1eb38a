/* The four operations of the board maker's closed I/O driver, KXIODRV.
 *
 * The same declarations serve the maker's DLL on Windows and the board
 * simulator that stands in for it everywhere else. */
#ifndef KXIODRV_H
#define KXIODRV_H

#include <stdint.h>

/* A 16-bit unsigned I/O port number. */
typedef uint16_t PortAddress;

#if defined(_WIN32) && !defined(KXIODRV_STATIC)
#if defined(KXIODRV_BUILDING_DRIVER)
#define KXIODRV_API __declspec(dllexport)
#else
#define KXIODRV_API __declspec(dllimport)
#endif
#elif defined(KXIODRV_BUILDING_DRIVER) && defined(__GNUC__)
#define KXIODRV_API __attribute__((visibility("default")))
#else
#define KXIODRV_API
#endif

/* The calling convention. 32-bit x86 Windows only: the maker's DLL is taken to use cdecl,
 * the compiler's default, unless the build says KXIODRV_STDCALL. Other targets have one
 * convention. */
#if defined(_WIN32) && !defined(_WIN64) && defined(KXIODRV_STDCALL)
#define KXIODRV_CALL __stdcall
#else
#define KXIODRV_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the driver; called once before any port access. */
KXIODRV_API int KXIODRV_CALL InitMorvix(void);

/* Closes the driver; the last driver call. */
KXIODRV_API int KXIODRV_CALL CloseMorvix(void);

/* Writes one byte (0 to 255) to a port. 0 means written; anything else is a failure. */
KXIODRV_API int KXIODRV_CALL kx_outp(PortAddress port, int value);

/* Reads a port. */
KXIODRV_API int KXIODRV_CALL kx_inp(PortAddress port);

#ifdef __cplusplus
}
#endif

#endif
