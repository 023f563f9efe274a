// Boost 1.74's Beast ends every message it compresses for permessage-deflate
// with a full flush, which clears the compressor's history: even with the
// history kept from message to message ("context takeover"), each message is
// compressed as if it were the first, and a screen that repeats what came
// just before costs as much as a new one. Later Beast ends a message with a
// sync flush, which keeps the history, as RFC 7692 means it to be kept.
//
// This header stands before Beast's own on the include path of zorweb and of
// its test and benchmark clients. For Boost 1.74 it reads Beast's header with
// its one Flush::full taken as Flush::sync; for any other version it is
// Beast's header unchanged.
#ifndef ZORWEB_BEAST_WEBSOCKET_DETAIL_IMPL_BASE_HPP
#define ZORWEB_BEAST_WEBSOCKET_DETAIL_IMPL_BASE_HPP

#include <boost/version.hpp>

#if BOOST_VERSION == 107400
// Everything Beast's header includes, read first, so that the spelling below
// applies to that header's own text alone.
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffer_traits.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/detail/clamp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/detail/frame.hpp>
#include <boost/beast/websocket/detail/pmd_extension.hpp>
#include <boost/beast/websocket/option.hpp>
#include <boost/beast/zlib/deflate_stream.hpp>
#include <boost/beast/zlib/inflate_stream.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>

#define full sync
#include_next <boost/beast/websocket/detail/impl_base.hpp>
#undef full
#else
#include_next <boost/beast/websocket/detail/impl_base.hpp>
#endif

#endif
