// Cookie texts from outside: the Cookie header a caller sends to the page host, and the Set-Cookie
// values and addresses the client keeps cookies for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    for (auto& [name, value] : pv::ParseCookieHeader(in))
        if (name.empty() || name.find(';') != std::string::npos || value.find(';') != std::string::npos) __builtin_trap();

    // The first line is the address, the rest the Set-Cookie value.
    size_t nl = in.find('\n');
    std::string_view url = in.substr(0, nl), setCookie = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
    pv::CookieJar jar;
    jar.Take(url, setCookie);
    std::string header = jar.HeaderFor(url);
    if (header.find_first_of("\r\n") != std::string::npos) __builtin_trap(); // never a header injection
    (void)pv::CookieJar::Origin(url);
    return 0;
}
