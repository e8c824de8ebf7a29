/*
 * FlashetLib.h - the C interface of FlashetLib.so, the Flashet AVR programming library.
 *
 * Load the library by path (dlopen) or link it (pkg-config FlashetLib). Every export uses the
 * C calling convention and returns only when its work is done.
 *
 * Threads: calls from several threads run one after the other (the core's state is one per
 * process). Window calls (QuickWriteFlash, ShowProgrammerFormModal) never wait: while any call
 * runs on another thread they fail at once with "Programmer is busy: another operation is still
 * running!", and while a window call runs every call from another thread fails the same way.
 * Window calls must come from the thread that made the first window in the process (and, in a Qt
 * host, the thread of its QApplication). Refusals are reported, kind 1, to the routine last
 * installed with MCS_SetMessageProc (standard error when none was).
 *
 * The window side (FlashetLibWindow.so, over Qt) is loaded on the first window call: a host that
 * only calls MCS_ exports never loads Qt.
 *
 * Calling order:
 *   1. MCS_SetMessageProc(your routine). Until one is installed, messages are discarded.
 *   2. MCS_OpenMCLibrary() must have returned 1 before any MCS_ call that works on the
 *      current device (MCS_GetDeviceName to MCS_ReadFuseBits).
 *   3. Choose the device: MCS_FindDeviceByName, or MCS_ReadSignature then
 *      MCS_FindDeviceBySignature. Otherwise the first device of the database is current.
 *   4. MCS_SetSPIFreq when another ISP clock is wanted; the programmer keeps it.
 *   5. The operations. MCS_WriteFlash does not erase: call MCS_ChipErase first.
 *
 * Every MCS_ operation opens the programmer and closes it again before returning. Results:
 * 1 = success, 0 = failure; the reason was reported through the installed message routine.
 * No error ever leaves the library as anything but a failure result.
 *
 * Texts are zero-terminated UTF-8, borrowed for the call only; NULL counts as the empty text.
 * Boolean and byte arguments travel in 32-bit slots of which only the low byte counts.
 *
 * QuickWriteFlash and ShowProgrammerFormModal install a routine that discards messages; call
 * MCS_SetMessageProc again afterwards to see them.
 */
#ifndef FLASHET_LIB_H
#define FLASHET_LIB_H

#include <stdint.h>

/* The version of this header; FlashetLibVersion() gives that of the library actually loaded. */
#define FLASHET_LIB_VERSION_MAJOR 0
#define FLASHET_LIB_VERSION_MINOR 1
#define FLASHET_LIB_VERSION_PATCH 0
#define FLASHET_LIB_VERSION "0.1.0"

#ifdef __cplusplus
extern "C" {
#endif

/* One message: text valid only during the call; kind 0 a step, 1 an error, 2 a success;
 * line_end 1 = a line of its own, 0 = continues the last line (progress dots). */
typedef void (*MessageProc)(const char* text, int kind, int line_end);
/* Progress of a transfer, in percent. */
typedef void (*ProgressProc)(int32_t percent);

void MCS_SetMessageProc(MessageProc proc);
/* Loads the device database (once per process); a later call after a failure tries again. */
uint8_t MCS_OpenMCLibrary(void);
/* *name must be NULL or a text from an earlier call: that text is released and replaced by the
 * current device's name, owned by the library and valid until *name is passed again. */
void MCS_GetDeviceName(char** name);
uint8_t MCS_FindDeviceBySignature(uint32_t b1, uint32_t b2, uint32_t b3);
/* Letter case is ignored. A failed search leaves no device current. */
uint8_t MCS_FindDeviceByName(const char* name);
/* Intel HEX file to memory; flash is not erased first. progress may be NULL. */
uint8_t MCS_WriteFlash(const char* file_name, ProgressProc progress);
uint8_t MCS_WriteEEPROM(const char* file_name, ProgressProc progress);
/* The whole memory to an Intel HEX file; no file is written when the read fails. */
uint8_t MCS_ReadFlash(const char* file_name, ProgressProc progress);
uint8_t MCS_ReadEEPROM(const char* file_name, ProgressProc progress);
/* The chip against an Intel HEX or AVR ELF file, over the file's length: 1 when equal; 0 when
 * they differ (the first difference is reported, kind 1: "Flash memory content (0x03) differs
 * from file content (0x0C) at address 0x2."), or the file or the chip could not be read. */
uint8_t MCS_VerifyFlash(const char* file_name, ProgressProc progress);
uint8_t MCS_VerifyEEPROM(const char* file_name, ProgressProc progress);
uint8_t MCS_ChipErase(void);
uint8_t MCS_WriteLockBits(uint32_t lock);
uint8_t MCS_ReadLockBits(uint8_t* lock);
/* Only the fuse bytes the current device has are written, or filled in. A value that would
 * change a protected field from what the chip holds now (SPIEN; RSTDISBL and DWEN, which leave
 * the chip answering only to high-voltage programming) is refused before anything is written:
 * "Fuse byte (high) 0x59 would change fuse bit RSTDISBL, which must not be changed!". */
uint8_t MCS_WriteFuseBits(uint32_t low, uint32_t high, uint32_t extended);
/* MCS_WriteFuseBits that lets RSTDISBL and DWEN change, after a warning (kind 0):
 * "Warning: fuse bit RSTDISBL changes; the chip may then answer only to high-voltage
 * programming.". SPIEN is still refused. */
uint8_t MCS_WriteFuseBitsAllowingLockout(uint32_t low, uint32_t high, uint32_t extended);
uint8_t MCS_ReadFuseBits(uint8_t* low, uint8_t* high, uint8_t* extended);
uint8_t MCS_ReadSignature(uint8_t* b1, uint8_t* b2, uint8_t* b3);
/* 0..6: 1, 5, 50, 100, 280, 560, 1120 kHz. */
uint8_t MCS_SetSPIFreq(int32_t clock_index);

/* Shows the whole programmer window modally and returns 2 once it is closed; 0 when no window
 * was shown (the call was refused, or the window module could not be loaded). NULL or blank
 * arguments keep what the window remembers from its last closing. */
int32_t ShowProgrammerFormModal(const char* flash_file, const char* eeprom_file,
                                const char* device_name);
/* Writes a flash file with its own progress window; problems are shown in message boxes. */
void QuickWriteFlash(const char* file_name, uint32_t erase, uint32_t verify,
                     const char* device_name);

/* "major.minor.patch" of the loaded library, a static text never to be freed; may be called at
 * any time, from any thread, and is never refused. */
const char* FlashetLibVersion(void);

/* Exported for the IDE plug-in and older callers; they do nothing with their arguments. */
void SetMessageProc(MessageProc proc);
void QuickWriteEEPROM(const char* file_name, const char* device_name);
void QuickReadEEPROM(const char* device_name);

#ifdef __cplusplus
}
#endif

#endif /* FLASHET_LIB_H */
