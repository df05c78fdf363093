// The engine's own string helpers on byte strings (and 16-bit strings, suffix W). ASCII only:
// case changes touch 'A'..'Z' and 'a'..'z' and nothing else, whatever the locale.
#pragma once

#include <cstddef>

int ZVON_strlen(const char* s);
char* ZVON_strcpy(char* dest, const char* src);
// Copies at most n bytes and stops after copying the terminator; never pads, and does not
// terminate when src is n bytes or longer.
char* ZVON_strncpy(char* dest, const char* src, int n);
char* ZVON_strcat(char* dest, const char* src);
// Appends at most n bytes of src, then always a terminator.
char* ZVON_strncat(char* dest, const char* src, int n);
int ZVON_tolower(int c);
int ZVON_toupper(int c);
// In place; returns s.
char* ZVON_strupr(char* s);
char* ZVON_strlwr(char* s);
// Differences of the first differing bytes (as unsigned char); 0 when equal.
int ZVON_strcmp(const char* a, const char* b);
int ZVON_strncmp(const char* a, const char* b, int n);
int ZVON_stricmp(const char* a, const char* b);
int ZVON_strnicmp(const char* a, const char* b, int n);
int ZVON_memcmp(const void* a, const void* b, size_t n);
// First occurrence of needle in haystack, or null; an empty needle matches at the start.
const char* ZVON_strstr(const char* haystack, const char* needle);
// Handles overlapping ranges either way.
void* ZVON_memmove(void* dest, const void* src, size_t n);
// The first character that is not a tab, space, carriage return or line feed.
const char* ZVON_eatwhite(const char* s);
// A copy in pool memory (free it with ZVON_Memory_Free); null when out of memory or s is null.
char* ZVON_strdup(const char* s);

int ZVON_strlenW(const char16_t* s);
// Copies at most n characters and stops after the terminator (as ZVON_strncpy).
char16_t* ZVON_strncpyW(char16_t* dest, const char16_t* src, int n);
char16_t ZVON_tolowerW(char16_t c);
int ZVON_strnicmpW(const char16_t* a, const char16_t* b, int n);
// Narrows a 16-bit string in place to bytes, keeping each character's low byte; returns the
// same memory as a byte string.
char* ZVON_wtoa(char16_t* s);
