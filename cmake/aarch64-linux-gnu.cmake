# Cross build for linux arm64 with Debian's cross compiler (g++-aarch64-linux-gnu). Libraries and
# headers for arm64 come from Debian's multiarch packages (zlib1g-dev:arm64, libcurl4-openssl-dev:arm64
# under /usr/lib/aarch64-linux-gnu and /usr/include/aarch64-linux-gnu); programs run on the build
# machine are the build machine's own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Only the arm64 folders: never the build machine's own libraries.
set(CMAKE_IGNORE_PREFIX_PATH /usr/lib/x86_64-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu)
