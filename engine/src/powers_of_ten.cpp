#include "kestrel/powers_of_ten.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

// Double-double arithmetic: a value is hi + lo with |lo| <= ulp(hi) / 2, which carries about
// 106 bits. The engine is built without contraction, so each product below is rounded as
// written and the error-free transformations hold.

namespace kestrel {
namespace {

struct dd {
    double hi;
    double lo;
};

// a + b exactly, for any a and b.
dd two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, when |a| >= |b| or a is 0.
dd fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a into two halves of 26 bits, whose products are exact (no fused multiply-add to lean on).
dd split(double a) {
    constexpr double splitter = 134217729.0; // 2^27 + 1
    const double t = splitter * a;
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// a * b exactly, while neither overflows nor the product underflows.
dd two_prod(double a, double b) {
    const double p = a * b;
    const dd as = split(a);
    const dd bs = split(b);
    const double err = (((as.hi * bs.hi - p) + as.hi * bs.lo) + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, err};
}

dd add(dd a, dd b) {
    const dd s = two_sum(a.hi, b.hi);
    const dd t = two_sum(a.lo, b.lo);
    dd r = fast_two_sum(s.hi, s.lo + t.hi);
    return fast_two_sum(r.hi, r.lo + t.lo);
}

dd add(dd a, double b) {
    const dd s = two_sum(a.hi, b);
    return fast_two_sum(s.hi, s.lo + a.lo);
}

dd mul(dd a, dd b) {
    const dd p = two_prod(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + ((a.hi * b.lo) + (a.lo * b.hi)));
}

dd mul(dd a, double b) {
    const dd p = two_prod(a.hi, b);
    return fast_two_sum(p.hi, p.lo + (a.lo * b));
}

// 2^e as a double, for e from -1022 to 1023.
double power_of_two(int e) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
}

// 10^n for whole n from -323 to 308, as the compiler rounds decimal literals: correctly.
constexpr int lowest_whole = -323;
constexpr int highest_whole = 308;
constexpr std::array<double, highest_whole - lowest_whole + 1> whole_powers{
    1e-323, 1e-322, 1e-321, 1e-320, 1e-319, 1e-318, 1e-317, 1e-316, 1e-315, 1e-314, 1e-313, 1e-312,
    1e-311, 1e-310, 1e-309, 1e-308, 1e-307, 1e-306, 1e-305, 1e-304, 1e-303, 1e-302, 1e-301, 1e-300,
    1e-299, 1e-298, 1e-297, 1e-296, 1e-295, 1e-294, 1e-293, 1e-292, 1e-291, 1e-290, 1e-289, 1e-288,
    1e-287, 1e-286, 1e-285, 1e-284, 1e-283, 1e-282, 1e-281, 1e-280, 1e-279, 1e-278, 1e-277, 1e-276,
    1e-275, 1e-274, 1e-273, 1e-272, 1e-271, 1e-270, 1e-269, 1e-268, 1e-267, 1e-266, 1e-265, 1e-264,
    1e-263, 1e-262, 1e-261, 1e-260, 1e-259, 1e-258, 1e-257, 1e-256, 1e-255, 1e-254, 1e-253, 1e-252,
    1e-251, 1e-250, 1e-249, 1e-248, 1e-247, 1e-246, 1e-245, 1e-244, 1e-243, 1e-242, 1e-241, 1e-240,
    1e-239, 1e-238, 1e-237, 1e-236, 1e-235, 1e-234, 1e-233, 1e-232, 1e-231, 1e-230, 1e-229, 1e-228,
    1e-227, 1e-226, 1e-225, 1e-224, 1e-223, 1e-222, 1e-221, 1e-220, 1e-219, 1e-218, 1e-217, 1e-216,
    1e-215, 1e-214, 1e-213, 1e-212, 1e-211, 1e-210, 1e-209, 1e-208, 1e-207, 1e-206, 1e-205, 1e-204,
    1e-203, 1e-202, 1e-201, 1e-200, 1e-199, 1e-198, 1e-197, 1e-196, 1e-195, 1e-194, 1e-193, 1e-192,
    1e-191, 1e-190, 1e-189, 1e-188, 1e-187, 1e-186, 1e-185, 1e-184, 1e-183, 1e-182, 1e-181, 1e-180,
    1e-179, 1e-178, 1e-177, 1e-176, 1e-175, 1e-174, 1e-173, 1e-172, 1e-171, 1e-170, 1e-169, 1e-168,
    1e-167, 1e-166, 1e-165, 1e-164, 1e-163, 1e-162, 1e-161, 1e-160, 1e-159, 1e-158, 1e-157, 1e-156,
    1e-155, 1e-154, 1e-153, 1e-152, 1e-151, 1e-150, 1e-149, 1e-148, 1e-147, 1e-146, 1e-145, 1e-144,
    1e-143, 1e-142, 1e-141, 1e-140, 1e-139, 1e-138, 1e-137, 1e-136, 1e-135, 1e-134, 1e-133, 1e-132,
    1e-131, 1e-130, 1e-129, 1e-128, 1e-127, 1e-126, 1e-125, 1e-124, 1e-123, 1e-122, 1e-121, 1e-120,
    1e-119, 1e-118, 1e-117, 1e-116, 1e-115, 1e-114, 1e-113, 1e-112, 1e-111, 1e-110, 1e-109, 1e-108,
    1e-107, 1e-106, 1e-105, 1e-104, 1e-103, 1e-102, 1e-101, 1e-100, 1e-99,  1e-98,  1e-97,  1e-96,
    1e-95,  1e-94,  1e-93,  1e-92,  1e-91,  1e-90,  1e-89,  1e-88,  1e-87,  1e-86,  1e-85,  1e-84,
    1e-83,  1e-82,  1e-81,  1e-80,  1e-79,  1e-78,  1e-77,  1e-76,  1e-75,  1e-74,  1e-73,  1e-72,
    1e-71,  1e-70,  1e-69,  1e-68,  1e-67,  1e-66,  1e-65,  1e-64,  1e-63,  1e-62,  1e-61,  1e-60,
    1e-59,  1e-58,  1e-57,  1e-56,  1e-55,  1e-54,  1e-53,  1e-52,  1e-51,  1e-50,  1e-49,  1e-48,
    1e-47,  1e-46,  1e-45,  1e-44,  1e-43,  1e-42,  1e-41,  1e-40,  1e-39,  1e-38,  1e-37,  1e-36,
    1e-35,  1e-34,  1e-33,  1e-32,  1e-31,  1e-30,  1e-29,  1e-28,  1e-27,  1e-26,  1e-25,  1e-24,
    1e-23,  1e-22,  1e-21,  1e-20,  1e-19,  1e-18,  1e-17,  1e-16,  1e-15,  1e-14,  1e-13,  1e-12,
    1e-11,  1e-10,  1e-9,   1e-8,   1e-7,   1e-6,   1e-5,   1e-4,   1e-3,   1e-2,   1e-1,   1e0,
    1e1,    1e2,    1e3,    1e4,    1e5,    1e6,    1e7,    1e8,    1e9,    1e10,   1e11,   1e12,
    1e13,   1e14,   1e15,   1e16,   1e17,   1e18,   1e19,   1e20,   1e21,   1e22,   1e23,   1e24,
    1e25,   1e26,   1e27,   1e28,   1e29,   1e30,   1e31,   1e32,   1e33,   1e34,   1e35,   1e36,
    1e37,   1e38,   1e39,   1e40,   1e41,   1e42,   1e43,   1e44,   1e45,   1e46,   1e47,   1e48,
    1e49,   1e50,   1e51,   1e52,   1e53,   1e54,   1e55,   1e56,   1e57,   1e58,   1e59,   1e60,
    1e61,   1e62,   1e63,   1e64,   1e65,   1e66,   1e67,   1e68,   1e69,   1e70,   1e71,   1e72,
    1e73,   1e74,   1e75,   1e76,   1e77,   1e78,   1e79,   1e80,   1e81,   1e82,   1e83,   1e84,
    1e85,   1e86,   1e87,   1e88,   1e89,   1e90,   1e91,   1e92,   1e93,   1e94,   1e95,   1e96,
    1e97,   1e98,   1e99,   1e100,  1e101,  1e102,  1e103,  1e104,  1e105,  1e106,  1e107,  1e108,
    1e109,  1e110,  1e111,  1e112,  1e113,  1e114,  1e115,  1e116,  1e117,  1e118,  1e119,  1e120,
    1e121,  1e122,  1e123,  1e124,  1e125,  1e126,  1e127,  1e128,  1e129,  1e130,  1e131,  1e132,
    1e133,  1e134,  1e135,  1e136,  1e137,  1e138,  1e139,  1e140,  1e141,  1e142,  1e143,  1e144,
    1e145,  1e146,  1e147,  1e148,  1e149,  1e150,  1e151,  1e152,  1e153,  1e154,  1e155,  1e156,
    1e157,  1e158,  1e159,  1e160,  1e161,  1e162,  1e163,  1e164,  1e165,  1e166,  1e167,  1e168,
    1e169,  1e170,  1e171,  1e172,  1e173,  1e174,  1e175,  1e176,  1e177,  1e178,  1e179,  1e180,
    1e181,  1e182,  1e183,  1e184,  1e185,  1e186,  1e187,  1e188,  1e189,  1e190,  1e191,  1e192,
    1e193,  1e194,  1e195,  1e196,  1e197,  1e198,  1e199,  1e200,  1e201,  1e202,  1e203,  1e204,
    1e205,  1e206,  1e207,  1e208,  1e209,  1e210,  1e211,  1e212,  1e213,  1e214,  1e215,  1e216,
    1e217,  1e218,  1e219,  1e220,  1e221,  1e222,  1e223,  1e224,  1e225,  1e226,  1e227,  1e228,
    1e229,  1e230,  1e231,  1e232,  1e233,  1e234,  1e235,  1e236,  1e237,  1e238,  1e239,  1e240,
    1e241,  1e242,  1e243,  1e244,  1e245,  1e246,  1e247,  1e248,  1e249,  1e250,  1e251,  1e252,
    1e253,  1e254,  1e255,  1e256,  1e257,  1e258,  1e259,  1e260,  1e261,  1e262,  1e263,  1e264,
    1e265,  1e266,  1e267,  1e268,  1e269,  1e270,  1e271,  1e272,  1e273,  1e274,  1e275,  1e276,
    1e277,  1e278,  1e279,  1e280,  1e281,  1e282,  1e283,  1e284,  1e285,  1e286,  1e287,  1e288,
    1e289,  1e290,  1e291,  1e292,  1e293,  1e294,  1e295,  1e296,  1e297,  1e298,  1e299,  1e300,
    1e301,  1e302,  1e303,  1e304,  1e305,  1e306,  1e307,  1e308,
};

// ln 10 in three parts, and ln 2 / 128 in three, the first two of 35 bits so that their
// products with a reduction's k (|k| < 2^18) are exact.
constexpr double ln10_1 = 0x1.26bb1bbb55516p+1;
constexpr double ln10_2 = -0x1.f48ad494ea3e9p-53;
constexpr double ln10_3 = -0x1.9ebae3ae0260cp-107;
constexpr double ln2_128_1 = 0x1.62e42fefc0000p-8;
constexpr double ln2_128_2 = -0x1.c610ca86c0000p-44;
constexpr double ln2_128_3 = -0x1.c4c67fc0d0951p-83;
constexpr double inv_ln2_128 = 0x1.71547652b82fep+7; // 128 / ln 2

// 2^(j / 128) for j = 0 .. 127, rounded to 106 bits.
constexpr std::array<dd, 128> two_to_j_128{{
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.0163da9fb3335p+0, 0x1.b61299ab8cdb7p-54},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.04315e86e7f85p+0, -0x1.0a31c1977c96ep-54},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0706b29ddf6dep+0, -0x1.c91dfe2b13c27p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.09e3ecac6f383p+0, 0x1.1487818316136p-54},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0cc922b7247f7p+0, 0x1.01edc16e24f71p-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.0fb66affed31bp+0, -0x1.b9bedc44ebd7bp-57},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.12abdc06c31ccp+0, -0x1.1b514b36ca5c7p-58},
    {0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54},
    {0x1.15a98c8a58e51p+0, 0x1.2406ab9eeab0ap-55},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.18af9388c8deap+0, -0x1.11023d1970f6cp-54},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1bbe084045cd4p+0, -0x1.95386352ef607p-54},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.1ed5022fcd91dp+0, -0x1.1df98027bb78cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.21f49917ddc96p+0, 0x1.2a97e9494a5eep-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.251ce4fb2a63fp+0, 0x1.ac155bef4f4a4p-55},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.284dfe1f56381p+0, -0x1.a4c3a8c3f0d7ep-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2b87fd0dad990p+0, -0x1.10adcd6381aa4p-59},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.2ecafa93e2f56p+0, 0x1.1ca0f45d52383p-56},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.32170fc4cd831p+0, 0x1.a9ce78e18047cp-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.356c55f929ff1p+0, -0x1.b5cee5c4e4628p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.38cae6d05d866p+0, -0x1.e958d3c9904bdp-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3c32dc313a8e5p+0, -0x1.efff8375d29c3p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.3fa4504ac801cp+0, -0x1.7d023f956f9f3p-54},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.431f5d950a897p+0, -0x1.1c7dde35f7999p-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.46a41ed1d0057p+0, 0x1.c944bd1648a76p-54},
    {0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56},
    {0x1.4a32af0d7d3dep+0, 0x1.9cb62f3d1be56p-54},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4dcb299fddd0dp+0, 0x1.8ecdbbc6a7833p-54},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.516daa2cf6642p+0, -0x1.f768569bd93efp-55},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.551a4ca5d920fp+0, -0x1.d689cefede59bp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.58d12d497c7fdp+0, 0x1.295e15b9a1de8p-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5c9268a5946b7p+0, 0x1.c4b1b816986a2p-60},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.605e1b976dc09p+0, -0x1.3e2429b56de47p-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6434634ccc320p+0, -0x1.c483c759d8933p-55},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.68155d44ca973p+0, 0x1.038ae44f73e65p-57},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6c012750bdabfp+0, -0x1.2895667ff0b0dp-56},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.6ff7df9519484p+0, -0x1.83c0f25860ef6p-55},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.73f9a48a58174p+0, -0x1.0a8d96c65d53cp-54},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.780694fde5d3fp+0, 0x1.866b80a02162dp-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7c1ed0130c132p+0, 0x1.f124cd1164dd6p-54},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.80427543e1a12p+0, -0x1.27c86626d972bp-54},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8471a4623c7adp+0, -0x1.8d684a341cdfbp-55},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.88ac7d98a6699p+0, 0x1.994c2f37cb53ap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8cf3216b5448cp+0, -0x1.0d55e32e9e3aap-56},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.9145b0b91ffc6p+0, -0x1.dd6792e582524p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.95a44cbc8520fp+0, -0x1.64b7c96a5f039p-56},
    {0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9a0f170ca07bap+0, -0x1.173bd91cee632p-54},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.9e86319e32323p+0, 0x1.824ca78e64c6ep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a309bec4a2d33p+0, 0x1.6305c7ddc36abp-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a799e1330b358p+0, 0x1.bcb7ecac563c7p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ac36bbfd3f37ap+0, -0x1.f9234cae76cd0p-55},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b0e07298db666p+0, -0x1.bdef54c80e425p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b59728de5593ap+0, -0x1.c71dfbbba6de3p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.ba5b030a1064ap+0, -0x1.efcd30e54292ep-54},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.bf2c25bd71e09p+0, -0x1.efdca3f6b9c73p-54},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c40ab5fffd07ap+0, 0x1.b4537e083c60ap-54},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.c8f6d9406e7b5p+0, 0x1.1acbc48805c44p-56},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.cdf0b555dc3fap+0, -0x1.dd83b53829d72p-55},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d2f87080d89f2p+0, -0x1.d487b719d8578p-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.d80e316c98398p+0, -0x1.11ec18beddfe8p-54},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dd321f301b460p+0, 0x1.2da5778f018c3p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e264614f5a129p+0, -0x1.7b627817a1496p-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.e7a51fbc74c83p+0, 0x1.2d522ca0c8de2p-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.ecf482d8e67f1p+0, -0x1.c93f3b411ad8cp-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54},
    {0x1.f252b376bba97p+0, 0x1.3a1a5bf0d8e43p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.f7bfdad9cbe14p+0, -0x1.dbb12d006350ap-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
    {0x1.fd3c22b8f71f1p+0, 0x1.2eb74966579e7p-57},
}};

// exp(r) for |r| <= ln 2 / 256 (and a little more), relative error below 2^-100: Taylor's
// series, the terms of r^5 on, each below 2^-50, in plain doubles.
dd exp_small(dd r) {
    constexpr dd sixth{0x1.5555555555555p-3, 0x1.5555555555555p-57};
    constexpr dd twenty_fourth{0x1.5555555555555p-5, 0x1.5555555555555p-59};
    const double x = r.hi;
    const double tail =
        1.0 / 120.0 + x * (1.0 / 720.0 + x * (1.0 / 5040.0 + x * (1.0 / 40320.0 + x / 362880.0)));
    dd q = add(twenty_fourth, x * tail);
    q = add(sixth, mul(r, q));
    q = add(mul(r, q), 0.5);
    q = add(mul(r, q), 1.0);
    return add(mul(r, q), 1.0);
}

// e^y = 2^(k / 128) e^r, |r| <= ln 2 / 256: the power of two apart, as (mantissa, exponent).
struct scaled {
    dd mantissa; // about 1
    int exponent;
};

// e^(x ln 10), for |x| below 330.
scaled exp10_parts(double x) {
    const dd p = two_prod(x, ln10_1);
    const dd q = two_prod(x, ln10_2);
    // Round to the nearest whole k by the 1.5 * 2^52 trick, exact for |k| < 2^51.
    constexpr double shifter = 6755399441055744.0;
    const double kd = ((p.hi * inv_ln2_128) + shifter) - shifter;
    // p.hi and k ln2 / 128 lie within a factor 2 of each other (or k is 0): exact.
    dd r = two_sum(p.hi - (kd * ln2_128_1), p.lo);
    r = add(r, q);
    r = add(r, -(kd * ln2_128_2));
    r = add(r, (x * ln10_3) - (kd * ln2_128_3));
    const auto k = static_cast<std::int32_t>(kd);
    const std::int32_t j = k & 127;
    return {mul(two_to_j_128[static_cast<std::size_t>(j)], exp_small(r)), (k - j) / 128};
}

// e^y for |y| below 1, y a double-double: the careful path's reduction on a given argument.
scaled exp_of(dd y) {
    constexpr double shifter = 6755399441055744.0;
    const double kd = ((y.hi * inv_ln2_128) + shifter) - shifter;
    dd r = two_sum(y.hi - (kd * ln2_128_1), y.lo);
    r = add(r, -(kd * ln2_128_2));
    r = add(r, -(kd * ln2_128_3));
    const auto k = static_cast<std::int32_t>(kd);
    const std::int32_t j = k & 127;
    return {mul(two_to_j_128[static_cast<std::size_t>(j)], exp_small(r)), (k - j) / 128};
}

// m 2^e rounded once, m a double-double about 1 (between 0.99 and 2.02), e above -1078.
double rounded(dd m, int e) {
    const double hi = m.hi + m.lo; // the rounding of m at 53 bits
    if (e >= -1021 || (e == -1022 && hi >= 1.0)) {
        // Normal or overflowing: the same 53 bits, scaled exactly in two steps.
        const int e1 = e / 2;
        return (hi * power_of_two(e1)) * power_of_two(e - e1);
    }
    // Subnormal: round m 2^(e + 1074) to a whole number, ties to even, then scale.
    const double s = power_of_two(e + 1074); // x > -324 keeps e + 1074 above -4
    const double qh = m.hi * s;
    const double ql = m.lo * s;
    constexpr double shifter = 4503599627370496.0; // 2^52
    const double n0 = (qh + shifter) - shifter;
    const double d = (qh - n0) + ql;
    double n = n0;
    if (d > 0.5) {
        n += 1.0;
    } else if (d < -0.5) {
        n -= 1.0;
    }
    return n * std::numeric_limits<double>::denorm_min();
}

// The same in fewer, cheaper steps, relative error below 2^-67 (the series in plain doubles
// and cut after r^6, each error below 2^-69): good enough to round all but about one argument
// in four thousand, which fall to the careful path.
scaled exp10_parts_fast(double x) {
    const dd p = two_prod(x, ln10_1);
    constexpr double shifter = 6755399441055744.0;
    const double kd = ((p.hi * inv_ln2_128) + shifter) - shifter;
    const double small = ((p.lo + (x * ln10_2)) - (kd * ln2_128_2)) - (kd * ln2_128_3);
    const dd r = two_sum(p.hi - (kd * ln2_128_1), small);
    const double h = r.hi;
    const double series =
        (h * h) * (0.5 + h * (1.0 / 6.0 + h * (1.0 / 24.0 + h * (1.0 / 120.0 + h / 720.0))));
    const auto k = static_cast<std::int32_t>(kd);
    const std::int32_t j = k & 127;
    const dd t = two_to_j_128[static_cast<std::size_t>(j)];
    // t (1 + h + rest) = t + t h + (t rest + t.lo h)
    const dd th = two_prod(t.hi, h);
    const dd head = fast_two_sum(t.hi, th.hi);
    const double rest = th.lo + t.lo + (t.hi * (r.lo + series)) + (t.lo * h);
    return {fast_two_sum(head.hi, head.lo + rest), (k - j) / 128};
}

// Whether m rounds to the same double as every value within 2^-66 m of it would.
bool surely_rounded(dd m) {
    constexpr double margin = 0x1p-66;
    const auto bits = std::bit_cast<std::uint64_t>(m.hi);
    // Half an ulp of m.hi, of the binade below at a power of two, where the gap is narrower.
    double half_ulp = std::bit_cast<double>(bits & 0x7ff0000000000000ULL) * 0x1p-53;
    if ((bits & 0x000fffffffffffffULL) == 0) {
        half_ulp *= 0.5;
    }
    const double lo = m.lo < 0.0 ? -m.lo : m.lo;
    return lo + (m.hi * margin) < half_ulp;
}

} // namespace

double pow10(double x) {
    if (!(x == x)) {
        return x;
    }
    if (x >= static_cast<double>(highest_whole) + 1.0) {
        return std::numeric_limits<double>::infinity();
    }
    if (x <= static_cast<double>(lowest_whole) - 1.0) {
        return 0.0; // 10^-324 is below half the smallest subnormal
    }
    const auto n = static_cast<int>(x);
    if (static_cast<double>(n) == x) {
        return whole_powers[static_cast<std::size_t>(n - lowest_whole)];
    }
    scaled s = exp10_parts_fast(x);
    // A subnormal result rounds at fewer bits than 53: the careful path decides those.
    if (s.exponent < -1021 || !surely_rounded(s.mantissa)) {
        s = exp10_parts(x);
    }
    return rounded(s.mantissa, s.exponent);
}

double log10(double x) {
    if (!(x > 0.0) || x == std::numeric_limits<double>::infinity()) {
        return x == 0.0 ? -std::numeric_limits<double>::infinity()
                        : (x > 0.0 ? x : std::numeric_limits<double>::quiet_NaN());
    }
    // x = m 2^e, m from sqrt(1/2) to sqrt(2); subnormals scaled up first.
    int e = 0;
    double mx = x;
    if (mx < 0x1p-1022) {
        mx *= 0x1p54;
        e -= 54;
    }
    const auto bits = std::bit_cast<std::uint64_t>(mx);
    e += static_cast<int>(bits >> 52) - 1023;
    double m = std::bit_cast<double>((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    // A first ln m to a few ulps: 2 atanh((m - 1) / (m + 1)), |s| below 0.172.
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double series = 1.0 / 23.0;
    for (int n = 21; n >= 3; n -= 2) {
        series = (1.0 / n) + (z * series);
    }
    const double g = 2.0 * (s + (s * (z * series)));
    // One Newton step in double-double: ln m = g + ln(m e^-g), and m e^-g - 1 = w is tiny,
    // so ln(1 + w) = w - w^2 / 2 to far below an ulp.
    const scaled eg = exp_of({-g, 0.0});
    const double scale = power_of_two(eg.exponent);
    const dd me = mul(dd{eg.mantissa.hi * scale, eg.mantissa.lo * scale}, m);
    const dd w = add(me, -1.0);
    dd ln_m = two_sum(g, w.hi);
    ln_m = add(ln_m, w.lo - ((w.hi * w.hi) * 0.5));
    // ln x = e ln 2 + ln m, the first two parts of ln 2 short enough for exact products.
    const auto ed = static_cast<double>(e);
    dd ln_x = two_sum(ed * 0x1.62e42fefa3800p-1, ln_m.hi);
    ln_x = add(ln_x, ln_m.lo);
    ln_x = add(ln_x, ed * 0x1.ef35793c76800p-45);
    ln_x = add(ln_x, ed * -0x1.9ff0342542fc3p-90);
    // Divided by ln 10: a quotient, and the quotient of what it leaves.
    const double q1 = ln_x.hi / ln10_1;
    const dd back = add(two_prod(q1, ln10_1), q1 * ln10_2);
    const dd left = add(ln_x, dd{-back.hi, -back.lo});
    const double q2 = (left.hi + left.lo) / ln10_1;
    const double result = q1 + q2;
    // 10^n itself, for the n it is nearest, gives back n.
    const double n = (result + 6755399441055744.0) - 6755399441055744.0;
    if (n >= lowest_whole && n <= highest_whole &&
        whole_powers[static_cast<std::size_t>(static_cast<int>(n) - lowest_whole)] == x) {
        return n;
    }
    return result;
}

} // namespace kestrel
