# Builds every target hardened the Debian way (what `dpkg-buildflags` gives
# with DEB_BUILD_MAINT_OPTIONS=hardening=+all): a position-independent
# executable, a stack protector, fortified libc calls, and a GOT made
# read-only once every symbol is bound at start.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(-Wl,-z,relro -Wl,-z,now)
# Fortified calls need an optimised build, and the sanitizers check the same
# libc calls with interceptors that the fortified variants would bypass.
if(NOT LOMIR_SANITIZE)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
