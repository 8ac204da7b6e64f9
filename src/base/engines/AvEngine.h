/*
 * Gathers the FFmpeg calls into one struct of function members, so that calling code reaches the
 * libraries through a pointer instead of linking them. One list of names is expanded twice, in the
 * struct with KORVANEL_ENGINE_MEMBER and in AvEngineModule.cpp with KORVANEL_ENGINE_ADDRESS, which
 * keeps the two sides matched name for name. avEngine() gets the struct from lazyTable, and a
 * caller has to test that pointer before using a member. FFmpeg's headers are plain C without
 * linkage guards of their own, which is why they are included inside extern "C".
 */
#pragma once
// FFmpeg's functions as the video probe and the context capture use them,
// from the module korvanel_engine_av (opened on first use: see
// LazyModule.h). Call them as `avEngine()->av_frame_alloc()`; a caller that
// gets no table fails as it does for a file FFmpeg cannot open.

#include "base/LazyModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// A further FFmpeg function needs only its name here, since the member and the module's entry both
// follow from the list; the module and its callers must then be rebuilt together. Helpers that the
// headers define inline do not go through the table: av_err2str, for one, ends in a direct call of
// av_strerror and would make the calling code need libavutil at link time. Error texts are
// therefore made with the av_strerror listed here and a buffer of the caller's. Types and
// constants need no entry.
#define KORVANEL_AV_FUNCTIONS(X)                                                                                                 \
    X(av_audio_fifo_alloc)                                                                                                       \
    X(av_audio_fifo_free)                                                                                                        \
    X(av_audio_fifo_read)                                                                                                        \
    X(av_audio_fifo_size)                                                                                                        \
    X(av_audio_fifo_write)                                                                                                       \
    X(av_channel_layout_copy)                                                                                                    \
    X(av_channel_layout_default)                                                                                                 \
    X(av_channel_layout_uninit)                                                                                                  \
    X(av_dict_free)                                                                                                              \
    X(av_dict_set)                                                                                                               \
    X(av_display_rotation_get)                                                                                                   \
    X(av_find_best_stream)                                                                                                       \
    X(av_frame_alloc)                                                                                                            \
    X(av_frame_free)                                                                                                             \
    X(av_frame_get_buffer)                                                                                                       \
    X(av_frame_move_ref)                                                                                                         \
    X(av_frame_unref)                                                                                                            \
    X(av_interleaved_write_frame)                                                                                                \
    X(av_packet_alloc)                                                                                                           \
    X(av_packet_free)                                                                                                            \
    X(av_packet_rescale_ts)                                                                                                      \
    X(av_packet_unref)                                                                                                           \
    X(av_read_frame)                                                                                                             \
    X(av_seek_frame)                                                                                                             \
    X(av_stream_get_side_data)                                                                                                   \
    X(av_strerror)                                                                                                               \
    X(av_write_trailer)                                                                                                          \
    X(avcodec_alloc_context3)                                                                                                    \
    X(avcodec_find_decoder)                                                                                                      \
    X(avcodec_find_encoder)                                                                                                      \
    X(avcodec_free_context)                                                                                                      \
    X(avcodec_open2)                                                                                                             \
    X(avcodec_parameters_from_context)                                                                                           \
    X(avcodec_parameters_to_context)                                                                                             \
    X(avcodec_receive_frame)                                                                                                     \
    X(avcodec_receive_packet)                                                                                                    \
    X(avcodec_send_frame)                                                                                                        \
    X(avcodec_send_packet)                                                                                                       \
    X(avformat_alloc_output_context2)                                                                                            \
    X(avformat_close_input)                                                                                                      \
    X(avformat_find_stream_info)                                                                                                 \
    X(avformat_free_context)                                                                                                     \
    X(avformat_new_stream)                                                                                                       \
    X(avformat_open_input)                                                                                                       \
    X(avformat_write_header)                                                                                                     \
    X(avio_closep)                                                                                                               \
    X(avio_open)                                                                                                                 \
    X(swr_alloc_set_opts2)                                                                                                       \
    X(swr_convert)                                                                                                               \
    X(swr_free)                                                                                                                  \
    X(swr_get_out_samples)                                                                                                       \
    X(swr_init)                                                                                                                  \
    X(sws_freeContext)                                                                                                           \
    X(sws_getCachedContext)                                                                                                      \
    X(sws_getContext)                                                                                                            \
    X(sws_scale)

namespace korvanel {

// FFmpeg's ownership rules hold unchanged for calls made through the members. What
// avformat_open_input opened is closed with avformat_close_input, while an output context from
// avformat_alloc_output_context2 goes to avformat_free_context, after avio_closep has closed the
// file avio_open gave it. The free functions for frames, packets and codec contexts take the
// address of the caller's pointer and set it to null, but sws_freeContext takes the pointer itself
// and leaves it dangling.
struct AvEngine {
    // Must stay equal to the name the module is built under, or the table cannot be found. As a
    // static member it takes no room in the struct and does not shift the function members.
    static constexpr const char* moduleName = "korvanel_engine_av";
    // Nothing ties this number to the list: a name added, removed or moved changes the struct's
    // layout while the number stays, so it has to be raised by hand for two layouts to be told
    // apart.
    static constexpr int version = 1;
    // The members stand in list order, so a name inserted in the middle moves those after it. With
    // a new name put ahead of av_audio_fifo_free, for example, that member goes from second place
    // to third, and a module built from the older list would fill its place with another function.
    KORVANEL_AV_FUNCTIONS(KORVANEL_ENGINE_MEMBER)
};

// The result can be null, so keep it in a variable and test it before the first call instead of
// chaining calls on an untested pointer. It points to const, so no caller can replace a function
// for the others. The function is inline because several source files may include this header.
inline const AvEngine* avEngine()
{
    // The call passes no argument, so what the loader learns about the module comes from the type
    // alone: the names moduleName and version have to stay as they are in each engine struct.
    return lazyTable<AvEngine>();
}

} // namespace korvanel
