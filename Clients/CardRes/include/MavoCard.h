// MavoCard.dll: playing cards for the card-game clients, drawn from the library's own
// bitmap resources. Call cdtInit once, draw, and cdtTerm at the end; the library keeps one
// set of pictures for the whole process and locks nothing.
#ifndef MAVOCARD_H
#define MAVOCARD_H

#include <windows.h>

#ifdef MAVOCARD_BUILDING_DLL
#define MAVOCARD_API extern "C"
#else
#define MAVOCARD_API extern "C" __declspec(dllimport)
#endif

// Loads the masks, the black brush and every picture; 0 as soon as one fails to load.
MAVOCARD_API BOOL cdtInit(int reserved);
MAVOCARD_API void cdtTerm();
// 71 and 96; 0 when either pointer is null.
MAVOCARD_API BOOL cdtGetSize(int* width, int* height);
// Draws at (x, y) by mode: 0, 2, 3 the face of card ((rank << 3) | suit; suits diamonds,
// clubs, hearts, spades, jokers), 1 and 4 the first back of each set, 5 and 7 the face
// with the sideways mask, 6 and 8 the sideways backs, 10 a fill with colour, 14 saves the
// area of dc, 15 restores it (card 0..4: 71 x 96, 5..8: 96 x 71). 1/0.
MAVOCARD_API BOOL cdtDraw(HDC dc, int x, int y, int card, int mode, COLORREF colour);
// Card number 1..54 (the face pictures) or 55 (the first back), upright.
MAVOCARD_API BOOL cdtBlt(HDC dc, int x, int y, int number);

typedef BOOL (*PFN_cdtInit)(int);
typedef void (*PFN_cdtTerm)();
typedef BOOL (*PFN_cdtGetSize)(int*, int*);
typedef BOOL (*PFN_cdtDraw)(HDC, int, int, int, int, COLORREF);
typedef BOOL (*PFN_cdtBlt)(HDC, int, int, int);

#endif
