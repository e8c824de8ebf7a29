/*
 * A plain C program that uses FlashetLib.so the way a calling tool does: dlopen by path, the
 * exports looked up by name, the documented calling order. It checks each result itself and
 * prints what a test needs to check from outside: every message ("MSG <kind> <line_end>
 * <text>"), progress, the outcome of each step ("STEP <name> <result>"), then "DONE".
 *
 *   flashet_lib_c_host <FlashetLib.so> program <flash.hex> <eeprom.hex> <work folder>
 *   flashet_lib_c_host <FlashetLib.so> no-programmer
 *   flashet_lib_c_host <FlashetLib.so> no-programmer-retry
 *   flashet_lib_c_host <FlashetLib.so> rounds <count> <flash.hex> <device>
 *   flashet_lib_c_host <FlashetLib.so> quick-write <flash.hex> <device> <erase> <verify>
 *     (<erase> and <verify>: the whole 32-bit slots passed, e.g. 0x100)
 *
 * Exit code 0 when every step gave what was expected, 1 at the first that did not.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "FlashetLib.h"

static struct {
  void (*SetMessageProc)(MessageProc);
  uint8_t (*OpenMCLibrary)(void);
  void (*GetDeviceName)(char**);
  uint8_t (*FindDeviceBySignature)(uint32_t, uint32_t, uint32_t);
  uint8_t (*FindDeviceByName)(const char*);
  uint8_t (*WriteFlash)(const char*, ProgressProc);
  uint8_t (*WriteEEPROM)(const char*, ProgressProc);
  uint8_t (*ReadFlash)(const char*, ProgressProc);
  uint8_t (*ReadEEPROM)(const char*, ProgressProc);
  uint8_t (*ChipErase)(void);
  uint8_t (*WriteLockBits)(uint32_t);
  uint8_t (*ReadLockBits)(uint8_t*);
  uint8_t (*WriteFuseBits)(uint32_t, uint32_t, uint32_t);
  uint8_t (*ReadFuseBits)(uint8_t*, uint8_t*, uint8_t*);
  uint8_t (*ReadSignature)(uint8_t*, uint8_t*, uint8_t*);
  uint8_t (*SetSPIFreq)(int32_t);
  void (*QuickWriteFlash)(const char*, uint32_t, uint32_t, const char*);
} lib;

static int messages_heard = 0;
static char last_message[512] = "";
static int last_percent = -1;
static int progress_calls = 0;

static void Hear(const char* text, int kind, int line_end) {
  ++messages_heard;
  snprintf(last_message, sizeof last_message, "%s", text);
  printf("MSG %d %d %s\n", kind, line_end, text);
}

/* Percentages must never go back. */
static void Progress(int32_t percent) {
  if (percent < last_percent || percent > 100) printf("BAD-PROGRESS %d after %d\n", percent, last_percent);
  last_percent = percent;
  ++progress_calls;
}

static void Fail(const char* what) {
  printf("FAIL %s (last message: %s)\n", what, last_message);
  fflush(stdout);
  exit(1);
}

static void Expect(int condition, const char* what) {
  printf("STEP %s %s\n", what, condition ? "ok" : "failed");
  if (!condition) Fail(what);
}

/* A symbol looked up by name; its address converted through memcpy, as ISO C wants. */
static void Resolve(void* handle, const char* name, void* slot, size_t size) {
  void* symbol = dlsym(handle, name);
  if (symbol == NULL) {
    printf("FAIL export %s missing\n", name);
    exit(1);
  }
  memcpy(slot, &symbol, size);
}
#define RESOLVE(handle, field, name) Resolve(handle, name, &lib.field, sizeof lib.field)

static void ResolveAll(void* handle) {
  RESOLVE(handle, SetMessageProc, "MCS_SetMessageProc");
  RESOLVE(handle, OpenMCLibrary, "MCS_OpenMCLibrary");
  RESOLVE(handle, GetDeviceName, "MCS_GetDeviceName");
  RESOLVE(handle, FindDeviceBySignature, "MCS_FindDeviceBySignature");
  RESOLVE(handle, FindDeviceByName, "MCS_FindDeviceByName");
  RESOLVE(handle, WriteFlash, "MCS_WriteFlash");
  RESOLVE(handle, WriteEEPROM, "MCS_WriteEEPROM");
  RESOLVE(handle, ReadFlash, "MCS_ReadFlash");
  RESOLVE(handle, ReadEEPROM, "MCS_ReadEEPROM");
  RESOLVE(handle, ChipErase, "MCS_ChipErase");
  RESOLVE(handle, WriteLockBits, "MCS_WriteLockBits");
  RESOLVE(handle, ReadLockBits, "MCS_ReadLockBits");
  RESOLVE(handle, WriteFuseBits, "MCS_WriteFuseBits");
  RESOLVE(handle, ReadFuseBits, "MCS_ReadFuseBits");
  RESOLVE(handle, ReadSignature, "MCS_ReadSignature");
  RESOLVE(handle, SetSPIFreq, "MCS_SetSPIFreq");
}

static void ProgramChip(const char* flash_file, const char* eeprom_file, const char* folder) {
  char* name = NULL;
  uint8_t b1 = 0, b2 = 0, b3 = 0;
  char path[4096];

  Expect(lib.OpenMCLibrary() == 1, "open-first");
  Expect(lib.OpenMCLibrary() == 1, "open-second");

  Expect(lib.FindDeviceByName("atmega32") == 1, "find-by-name");
  lib.GetDeviceName(&name);
  Expect(name != NULL && strcmp(name, "ATmega32") == 0, "name-after-find-by-name");
  Expect(lib.FindDeviceByName("no such device") == 0, "find-unknown-name");
  lib.GetDeviceName(&name);
  Expect(name != NULL && name[0] == '\0', "no-device-current");

  Expect(lib.ReadSignature(&b1, &b2, &b3) == 1, "read-signature");
  printf("SIGNATURE %02X %02X %02X\n", b1, b2, b3);
  /* Bytes above the low one of an argument slot do not count. */
  Expect(lib.FindDeviceBySignature(0xFFFFFF00u | b1, 0x100u | b2, b3) == 1,
         "find-by-signature");
  lib.GetDeviceName(&name);
  printf("DEVICE %s\n", name);
  free(name); /* the host may also release the last text itself, as it was malloc'ed */
  name = NULL;

  Expect(lib.SetSPIFreq(6) == 1, "spi-clock-6");
  Expect(lib.SetSPIFreq(7) == 0, "spi-clock-7-refused");

  Expect(lib.ChipErase() == 1, "chip-erase");
  last_percent = -1;
  progress_calls = 0;
  Expect(lib.WriteFlash(flash_file, Progress) == 1, "write-flash");
  Expect(progress_calls > 0, "write-flash-progress");
  last_percent = -1;
  snprintf(path, sizeof path, "%s/flash-read.hex", folder);
  Expect(lib.ReadFlash(path, NULL) == 1, "read-flash");

  Expect(lib.WriteEEPROM(eeprom_file, Progress) == 1, "write-eeprom");
  snprintf(path, sizeof path, "%s/eeprom-read.hex", folder);
  last_percent = -1;
  Expect(lib.ReadEEPROM(path, Progress) == 1, "read-eeprom");

  {
    uint8_t low = 0, high = 0, extended = 0;
    Expect(lib.WriteFuseBits(0x1E2u, 0xD9, 0xFD) == 1, "write-fuses");
    Expect(lib.ReadFuseBits(&low, &high, &extended) == 1, "read-fuses");
    printf("FUSES %02X %02X %02X\n", low, high, extended);
    Expect(low == 0xE2 && high == 0xD9 && extended == 0xFD, "fuse-round-trip");
  }
  {
    uint8_t lock = 0;
    Expect(lib.WriteLockBits(0xFC) == 1, "write-lock");
    Expect(lib.ReadLockBits(&lock) == 1, "read-lock");
    printf("LOCK %02X\n", lock);
    Expect(lock == 0xFC, "lock-round-trip");
  }

  snprintf(path, sizeof path, "%s/missing.hex", folder);
  Expect(lib.WriteFlash(path, NULL) == 0, "write-missing-file");
  Expect(messages_heard > 0, "messages-delivered");
}

static void NoProgrammer(void) {
  uint8_t b1 = 0, b2 = 0, b3 = 0;
  Expect(lib.OpenMCLibrary() == 1, "open");
  Expect(lib.ReadSignature(&b1, &b2, &b3) == 0, "read-signature-fails");
  Expect(strcmp(last_message, "Programmer not found!") == 0, "programmer-not-found-said");
}

static int retried = 0;

/* A routine that, hearing "Programmer not found!" for the first time, tries again from inside
 * the routine, as a host reacting to the message might, and prints what the retry gave. */
static void HearAndRetry(const char* text, int kind, int line_end) {
  Hear(text, kind, line_end);
  if (!retried && strcmp(text, "Programmer not found!") == 0) {
    uint8_t b1 = 0, b2 = 0, b3 = 0;
    retried = 1;
    printf("RETRY %d\n", lib.ReadSignature(&b1, &b2, &b3));
  }
}

static void NoProgrammerRetry(void) {
  uint8_t b1 = 0, b2 = 0, b3 = 0;
  Expect(lib.OpenMCLibrary() == 1, "open");
  lib.SetMessageProc(HearAndRetry);
  Expect(lib.ReadSignature(&b1, &b2, &b3) == 0, "read-signature-fails");
  Expect(retried, "retried-from-the-routine");
}

/* After QuickWriteFlash the routine installed before it hears nothing, until installed again.
 * The chip is only read afterwards, so a test can still check what QuickWriteFlash wrote. */
static void QuickWrite(void* handle, const char* flash_file, const char* device, uint32_t erase,
                       uint32_t verify) {
  uint8_t b1 = 0, b2 = 0, b3 = 0;
  RESOLVE(handle, QuickWriteFlash, "QuickWriteFlash");
  Expect(lib.OpenMCLibrary() == 1, "open");
  lib.QuickWriteFlash(flash_file, erase, verify, device);
  messages_heard = 0;
  lib.ReadSignature(&b1, &b2, &b3);
  Expect(messages_heard == 0, "messages-discarded-after-quick-write");
  lib.SetMessageProc(Hear);
  lib.ReadSignature(&b1, &b2, &b3);
  Expect(messages_heard > 0, "messages-delivered-again");
}

/* The IDE plug-in's pattern: load, one command, unload, again and again in one process. Each
 * round must find a fresh library (no routine of an earlier round installed) and leave none of
 * it loaded behind. */
static void Rounds(const char* library, int rounds, const char* flash_file, const char* device) {
  int round;
  for (round = 0; round < rounds; ++round) {
    uint8_t b1 = 0, b2 = 0, b3 = 0;
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    void* left;
    if (handle == NULL) Fail("dlopen");
    ResolveAll(handle);
    RESOLVE(handle, QuickWriteFlash, "QuickWriteFlash");
    messages_heard = 0;
    Expect(lib.ReadSignature(&b1, &b2, &b3) == 1, "fresh-library-reads-signature");
    Expect(messages_heard == 0, "fresh-library-discards-messages");
    if (round % 2 == 0) lib.SetMessageProc(Hear);
    lib.QuickWriteFlash(flash_file, 1, 1, device);
    Expect(lib.ReadSignature(&b1, &b2, &b3) == 1, "reads-signature-after-quick-write");
    Expect(messages_heard == 0, "messages-discarded-after-quick-write");
    if (dlclose(handle) != 0) Fail("dlclose");
    left = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    Expect(left == NULL, "library-unloaded");
    printf("ROUND %d\n", round);
  }
}

int main(int argc, char** argv) {
  void* handle;
  if (argc < 3) {
    fprintf(stderr, "usage: %s <FlashetLib.so> <mode> ...\n", argv[0]);
    return 2;
  }
  setvbuf(stdout, NULL, _IOLBF, 0);
  if (strcmp(argv[2], "rounds") == 0 && argc == 6) {
    Rounds(argv[1], atoi(argv[3]), argv[4], argv[5]);
    printf("DONE\n");
    return 0;
  }
  handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    printf("FAIL dlopen: %s\n", dlerror());
    return 1;
  }
  ResolveAll(handle);
  lib.SetMessageProc(Hear);

  if (strcmp(argv[2], "program") == 0 && argc == 6) {
    ProgramChip(argv[3], argv[4], argv[5]);
  } else if (strcmp(argv[2], "no-programmer") == 0) {
    NoProgrammer();
  } else if (strcmp(argv[2], "no-programmer-retry") == 0) {
    NoProgrammerRetry();
  } else if (strcmp(argv[2], "quick-write") == 0 && argc == 7) {
    QuickWrite(handle, argv[3], argv[4], (uint32_t)strtoul(argv[5], NULL, 0),
               (uint32_t)strtoul(argv[6], NULL, 0));
  } else {
    fprintf(stderr, "unknown mode or wrong argument count\n");
    return 2;
  }
  if (dlclose(handle) != 0) Fail("dlclose");
  printf("DONE\n");
  return 0;
}
