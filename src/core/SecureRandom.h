#pragma once

#include "core/VelqError.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Every random value of the program comes from the kernel's cryptographic
// generator (getrandom(2)); there is no seeded pseudo-random generator.
class ESecureRandomError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// Fills Count bytes; does nothing (and touches nothing) for Count 0.
void SecureRandomBytes(void *Buffer, std::size_t Count);
QByteArray SecureRandomBytes(qsizetype Count);

// Uniform in [0, n) for n > 0, without modulo bias. n must not be 0.
std::uint64_t SecureRandomBelow(std::uint64_t n);

// [0, n) for n > 0; the negation of a draw in [0, |n|) for n < 0, i.e.
// (n, 0]; 0 for n = 0 without drawing.
std::int32_t SecureRandom(std::int32_t n);
std::int64_t SecureRandom(std::int64_t n);

// Uniform double in [0, 1) with 53 random bits.
double SecureRandomFloat();
