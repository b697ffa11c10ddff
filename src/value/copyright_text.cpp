#include "value/copyright_text.h"

#include "value/system_variables.h"
#include "version.h"

namespace velmira {

namespace {

constexpr const char kMitPermission[] =
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this\n"
    "software and associated documentation files (the \"Software\"), to deal in the Software\n"
    "without restriction, including without limitation the rights to use, copy, modify,\n"
    "merge, publish, distribute, sublicense, and/or sell copies of the Software, and to\n"
    "permit persons to whom the Software is furnished to do so, subject to the following\n"
    "conditions:\n"
    "\n"
    "The above copyright notice and this permission notice shall be included in all copies\n"
    "or substantial portions of the Software.\n"
    "\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,\n"
    "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A\n"
    "PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT\n"
    "HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF\n"
    "CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR\n"
    "THE USE OR OTHER DEALINGS IN THE SOFTWARE.\n";

constexpr const char kZlibPermission[] =
    "This software is provided 'as-is', without any express or implied warranty. In no\n"
    "event will the authors be held liable for any damages arising from the use of this\n"
    "software.\n"
    "\n"
    "Permission is granted to anyone to use this software for any purpose, including\n"
    "commercial applications, and to alter it and redistribute it freely, subject to the\n"
    "following restrictions:\n"
    "\n"
    "1. The origin of this software must not be misrepresented; you must not claim that you\n"
    "   wrote the original software. If you use this software in a product, an\n"
    "   acknowledgment in the product documentation would be appreciated but is not\n"
    "   required.\n"
    "2. Altered source versions must be plainly marked as such, and must not be\n"
    "   misrepresented as being the original software.\n"
    "3. This notice may not be removed or altered from any source distribution.\n";

constexpr const char kBsdConditions[] =
    "Redistribution and use in source and binary forms, with or without modification, are\n"
    "permitted provided that the following conditions are met:\n"
    "\n"
    "- Redistributions of source code must retain the above copyright notice, this list of\n"
    "  conditions and the following disclaimer.\n"
    "- Redistributions in binary form must reproduce the above copyright notice, this list\n"
    "  of conditions and the following disclaimer in the documentation and/or other\n"
    "  materials provided with the distribution.\n"
    "- Neither the name of the copyright holder nor the names of its contributors may be\n"
    "  used to endorse or promote products derived from this software without specific\n"
    "  prior written permission.\n"
    "\n"
    "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\" AND ANY\n"
    "EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF\n"
    "MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL\n"
    "THE COPYRIGHT HOLDERS OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL,\n"
    "SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT\n"
    "OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS\n"
    "INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT\n"
    "LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE\n"
    "OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.\n";

std::string section(const char* name) {
    return std::string("\n**** ") + name + " ****\n\n";
}

std::string makeText() {
    std::string t;
    t += "Velmira " VELMIRA_VERSION " (engine revision ";
    t += std::to_string(kEngineVersion);
    t += ")\n";
    t += "Copyright (C) 2026 The Velmira developers. All rights reserved.\n";

    t += section("FreeType");
    t += "Portions of this software are copyright (C) 2006-2023 The FreeType Project\n"
         "(https://freetype.org). All rights reserved.\n"
         "Used under the FreeType License (FTL).\n";

    t += section("libjpeg-turbo");
    t += "This software is based in part on the work of the Independent JPEG Group.\n"
         "Copyright (C) 1991-2020 Thomas G. Lane, Guido Vollbeding.\n"
         "Copyright (C) 2009-2023 D. R. Commander. All Rights Reserved.\n"
         "Copyright (C) 2015 Viktor Szathmary. All Rights Reserved.\n"
         "Used under the IJG License and the Modified (3-clause) BSD License:\n\n";
    t += kBsdConditions;

    t += section("libpng");
    t += "Copyright (c) 1995-2023 The PNG Reference Library Authors.\n"
         "Copyright (c) 2018-2023 Cosmin Truta.\n"
         "Copyright (c) 1998-2018 Glenn Randers-Pehrson.\n"
         "Copyright (c) 1996-1997 Andreas Dilger.\n"
         "Copyright (c) 1995-1996 Guy Eric Schalnat, Group 42, Inc.\n"
         "Used under the PNG Reference Library License version 2. The software is supplied\n"
         "\"as is\", without warranty of any kind, express or implied.\n";

    t += section("zlib");
    t += "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\n\n";
    t += kZlibPermission;

    t += section("libogg");
    t += "Copyright (c) 2002, Xiph.org Foundation\n\n";
    t += kBsdConditions;

    t += section("libvorbis");
    t += "Copyright (c) 2002-2020 Xiph.org Foundation\n\n";
    t += kBsdConditions;

    t += section("libtheora");
    t += "Copyright (C) 2002-2009 Xiph.org Foundation\n\n";
    t += kBsdConditions;

    t += section("Lua");
    t += "Copyright (C) 1994-2012 Lua.org, PUC-Rio.\n\n";
    t += kMitPermission;

    t += section("luabind");
    t += "Copyright (c) 2003 Daniel Wallin and Arvid Norberg\n\n";
    t += kMitPermission;

    t += section("LuaSocket");
    t += "Copyright (C) 2004-2013 Diego Nehab\n\n";
    t += kMitPermission;

    t += section("SDL2");
    t += "Simple DirectMedia Layer\n"
         "Copyright (C) 1997-2024 Sam Lantinga <slouken@libsdl.org>\n\n";
    t += kZlibPermission;

    t += section("FFmpeg");
    t += "This software uses libraries from the FFmpeg project (https://ffmpeg.org) under the\n"
         "GNU Lesser General Public License version 2.1 or later. FFmpeg is a trademark of\n"
         "Fabrice Bellard, originator of the FFmpeg project.\n";

    t += section("Boost");
    t += "Distributed under the Boost Software License, Version 1.0.\n\n"
         "Permission is hereby granted, free of charge, to any person or organization\n"
         "obtaining a copy of the software and accompanying documentation covered by this\n"
         "license (the \"Software\") to use, reproduce, display, distribute, execute, and\n"
         "transmit the Software, and to prepare derivative works of the Software, and to\n"
         "permit third-parties to whom the Software is furnished to do so, all subject to the\n"
         "following: the copyright notices in the Software and this entire statement must be\n"
         "included in all copies of the Software, in whole or in part, and all derivative\n"
         "works of the Software, unless such copies or derivative works are solely in the\n"
         "form of machine-executable object code generated by a source language processor.\n"
         "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND.\n";

    t += section("uchardet");
    t += "Copyright (C) 1998 Netscape Communications Corporation and the uchardet\n"
         "contributors. Used under the Mozilla Public License 1.1 (alternatively the GNU GPL\n"
         "2.0 or later, or the GNU LGPL 2.1 or later). Source: https://www.freedesktop.org/\n"
         "wiki/Software/uchardet/\n";

    t += section("libcurl");
    t += "Copyright (c) 1996-2024 Daniel Stenberg, <daniel@haxx.se>, and many contributors.\n"
         "Permission to use, copy, modify, and distribute this software for any purpose with\n"
         "or without fee is hereby granted, provided that the above copyright notice and this\n"
         "permission notice appear in all copies.\n";

    t += section("Fontconfig");
    t += "Copyright (C) 2000-2007 Keith Packard, (C) 2005 Patrick Lam, (C) 2009 Roozbeh\n"
         "Pournader, (C) 2008-2009 Red Hat, Inc., (C) 2008 Danilo Segan, (C) 2012 Google, Inc.\n"
         "Used under the Fontconfig licence (MIT style); the software is provided \"as is\".\n";
    return t;
}

}  // namespace

const std::string& copyrightText() {
    static const std::string text = makeText();
    return text;
}

}  // namespace velmira
