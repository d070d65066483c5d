/*
 * Words errno values through strerror, decoded from the local 8-bit encoding.
 */
#include "host/Failure.h"

#include <cstring>

namespace host {

Failure Failure::fromErrno(int error)
{
    return Failure(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace host
