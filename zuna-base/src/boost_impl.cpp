// The one translation unit that compiles Asio, Beast and Boost.JSON, so every other file only
// includes their declarations (BOOST_*_SEPARATE_COMPILATION is set for all users of zuna-base).
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
#include <boost/json/src.hpp>
