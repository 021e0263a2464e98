/* Resource identifiers of the window program, shared by Resources.rc and the C++ sources. Plain
   defines only: the resource compiler reads this file too. */
#pragma once

/* The buttons' glyphs as PNG data (RCDATA), at 96 DPI and at twice that. */
#define DTG_GLYPH_FOLDER 201
#define DTG_GLYPH_FOLDER_2X 202
#define DTG_GLYPH_START 203
#define DTG_GLYPH_START_2X 204
