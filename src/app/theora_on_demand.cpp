// libtheoradec on demand, for the velmira executable only: every libtheora function the video
// layers call is defined here as a thin stub that opens the library at the first call and
// forwards to it. The distribution's libtheoradec links a drawing library with a dozen
// display-server clients behind it; a game that shows no Theora movie maps none of them.
//
// The stubs are declared by libtheora's own headers, so a signature that differs from the
// library's does not compile. Without the library a stub gives the function's failure value
// (the initialisers still clear their structure), and the movie is refused as not Theora.
// The test programs link libtheoradec itself; this file is kept out of the libraries they
// link.
#include <theora/theoradec.h>

#include <cstring>
#include <type_traits>

#include "app/on_demand_library.h"

namespace {

velmira::COnDemandLibrary theoraDec("libtheoradec.so.1");

}  // namespace

// The stub of NAME: FAILURE is what it gives without the function (void() when it returns
// nothing).
#define VELMIRA_THEORA_FORWARD(RESULT, NAME, FAILURE, PARAMETERS, ARGUMENTS) \
    extern "C" RESULT NAME PARAMETERS {                                      \
        static auto* const function =                                        \
            theoraDec.symbol<std::remove_pointer_t<decltype(&NAME)>>(#NAME); \
        if (function == nullptr) return FAILURE;                             \
        return function ARGUMENTS;                                           \
    }

// The initialisers: without the library the structure is still cleared, so the clear
// functions and the caller's checks see an empty one.
#define VELMIRA_THEORA_INIT(TYPE, NAME)                                                 \
    extern "C" void NAME(TYPE* value) {                                                 \
        static auto* const function =                                                   \
            theoraDec.symbol<std::remove_pointer_t<decltype(&NAME)>>(#NAME);            \
        if (function != nullptr) return function(value);                                \
        if (value != nullptr) std::memset(static_cast<void*>(value), 0, sizeof *value); \
    }

VELMIRA_THEORA_INIT(th_info, th_info_init)
VELMIRA_THEORA_INIT(th_comment, th_comment_init)
VELMIRA_THEORA_FORWARD(void, th_info_clear, void(), (th_info * info), (info))
VELMIRA_THEORA_FORWARD(void, th_comment_clear, void(), (th_comment * tc), (tc))
VELMIRA_THEORA_FORWARD(int, th_decode_headerin, TH_EFAULT,
                       (th_info * info, th_comment* tc, th_setup_info** setup, ogg_packet* op),
                       (info, tc, setup, op))
VELMIRA_THEORA_FORWARD(th_dec_ctx*, th_decode_alloc, nullptr,
                       (const th_info* info, const th_setup_info* setup), (info, setup))
VELMIRA_THEORA_FORWARD(void, th_setup_free, void(), (th_setup_info * setup), (setup))
VELMIRA_THEORA_FORWARD(int, th_decode_ctl, TH_EIMPL,
                       (th_dec_ctx * dec, int req, void* buf, size_t buf_sz),
                       (dec, req, buf, buf_sz))
VELMIRA_THEORA_FORWARD(int, th_decode_packetin, TH_EFAULT,
                       (th_dec_ctx * dec, const ogg_packet* op, ogg_int64_t* granpos),
                       (dec, op, granpos))
VELMIRA_THEORA_FORWARD(int, th_decode_ycbcr_out, TH_EFAULT,
                       (th_dec_ctx * dec, th_ycbcr_buffer ycbcr), (dec, ycbcr))
VELMIRA_THEORA_FORWARD(void, th_decode_free, void(), (th_dec_ctx * dec), (dec))
