#include "analysis/PortableMath.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "analysis/MpfrDouble.h"

namespace trevian {

namespace {

// The tables and constants, each the long double nearest the exact value and, where a second
// one is given, the long double nearest the rest (computed at 300 bits).
// 2^(j/64), j = 0 … 63, as the long double nearest it and the rest.
constexpr std::array<std::array<long double, 2>, 64> ExpTable = {{
    {0x8000000000000000p-63L, 0.0L},
    {0x8164d1f3bc030773p-63L, 0xf7caca4f7a29bde9p-128L},
    {0x82cd8698ac2ba1d7p-63L, 0xf8a91d6d19482ffdp-129L},
    {0x843a28c3acde4046p-63L, 0xd7c976509fe8ac10p-130L},
    {0x85aac367cc487b15p-63L, -0xe8da91cf7aacf938p-129L},
    {0x871f61969e8d1010p-63L, 0xe85c9f15ed4aa559p-129L},
    {0x88980e8092da8527p-63L, 0xbbf1aed9318ceac6p-128L},
    {0x8a14d575496efd9ap-63L, 0x80ca1d92c3680c22p-131L},
    {0x8b95c1e3ea8bd6e7p-63L, -0x8373af14eb586dfdp-132L},
    {0x8d1adf5b7e5ba9e6p-63L, -0x967096d2e37ca594p-128L},
    {0x8ea4398b45cd53c0p-63L, 0xb70051321e0f5317p-129L},
    {0x9031dc431466b1dcp-63L, 0xeeb02950929d0fc5p-128L},
    {0x91c3d373ab11c336p-63L, 0xfd6d8e0ae5ac9d82p-131L},
    {0x935a2b2f13e6e92cp-63L, -0xb319afc589b6c463p-129L},
    {0x94f4efa8fef70961p-63L, 0xba2beb4495477951p-129L},
    {0x96942d3720185a00p-63L, 0x91d536d07538458ap-128L},
    {0x9837f0518db8a96fp-63L, 0x8d5a46305c85ededp-128L},
    {0x99e0459320b7fa65p-63L, -0xde7bc9a65a501a8cp-130L},
    {0x9b8d39b9d54e5539p-63L, -0xbaafd0bab86781c2p-128L},
    {0x9d3ed9a72cffb751p-63L, -0x86dacc3ebc5993d4p-129L},
    {0x9ef5326091a111aep-63L, -0xbeddc1ec288c045dp-128L},
    {0xa0b0510fb9714fc2p-63L, 0xc96e3cf6d87ecd4cp-130L},
    {0xa27043030c496819p-63L, -0xc90bf620fe6042b1p-128L},
    {0xa43515ae09e6809ep-63L, 0xd1db4831781e1eecp-131L},
    {0xa5fed6a9b15138eap-63L, 0xe5ebfb10b88380d9p-130L},
    {0xa7cd93b4e965356ap-63L, -0xc2749655f8c11aa2p-128L},
    {0xa9a15ab4ea7c0ef8p-63L, 0xa83c49d86a63f4e6p-128L},
    {0xab7a39b5a93ed337p-63L, 0xcb004764eb3c00f3p-128L},
    {0xad583eea42a14ac6p-63L, 0x93015191eb345d89p-128L},
    {0xaf3b78ad690a4375p-63L, -0x8367bf8cd132bf35p-129L},
    {0xb123f581d2ac2590p-63L, -0xf05f902d25bd44e3p-128L},
    {0xb311c412a9112489p-63L, 0xfb3c5371e6294670p-129L},
    {0xb504f333f9de6484p-63L, 0xb2fb1366ea957d3ep-128L},
    {0xb6fd91e328d17791p-63L, 0xe2cbe1bbaa834b3fp-132L},
    {0xb8fbaf4762fb9ee9p-63L, 0xdc3cbbc2b35b2d0dp-130L},
    {0xbaff5ab2133e45fbp-63L, 0xe9aa33a48b270718p-128L},
    {0xbd08a39f580c36bfp-63L, -0xaefdc09325e0a10cp-128L},
    {0xbf1799b67a731083p-63L, -0xbf517aa1a07a3d7bp-130L},
    {0xc12c4cca66709456p-63L, 0xf88afab34a010f6bp-128L},
    {0xc346ccda24976407p-63L, 0x83b21584a2e0e90ap-129L},
    {0xc5672a115506daddp-63L, 0xf8ab432593767cdep-129L},
    {0xc78d74c8abb9b15dp-63L, -0xfb17471a24ff6207p-129L},
    {0xc9b9bd866e2f27a3p-63L, -0xfe3c0dabf5dd2d04p-128L},
    {0xcbec14fef2727c5dp-63L, -0xb6f8370ba1409231p-131L},
    {0xce248c151f8480e4p-63L, -0xee53e3835069c895p-130L},
    {0xd06333daef2b2595p-63L, -0xa4ae8e6a996cabf8p-129L},
    {0xd2a81d91f12ae45ap-63L, 0x912472be1ef20143p-130L},
    {0xd4f35aabcfedfa1fp-63L, 0xb243bdff4c4c58b5p-128L},
    {0xd744fccad69d6af4p-63L, 0xe69a2ee640b4ff78p-129L},
    {0xd99d15c278afd7b6p-63L, -0xbc6109ae0f6a2a20p-134L},
    {0xdbfbb797daf23755p-63L, 0xf610356a78a6a991p-129L},
    {0xde60f4825e0e9124p-63L, -0x8be174985ee65e9cp-129L},
    {0xe0ccdeec2a94e111p-63L, 0xcb12a091ba667944p-132L},
    {0xe33f8972be8a5a51p-63L, 0x9bfe90795980eecfp-131L},
    {0xe5b906e77c8348a8p-63L, 0xf2f47a5276dd8765p-130L},
    {0xe8396a503c4bdc68p-63L, 0xf22f21a158e18fbcp-128L},
    {0xeac0c6e7dd24392fp-63L, -0xbf4a29323e46ac15p-129L},
    {0xed4f301ed9942b84p-63L, 0xc01a5b6d4c97f624p-128L},
    {0xefe4b99bdcdaf5cbp-63L, 0x8cac39ed291b7226p-128L},
    {0xf281773c59ffb13ap-63L, -0xbb3fab19b85c2da7p-130L},
    {0xf5257d152486cc2cp-63L, 0xf73a18f5db301f87p-128L},
    {0xf7d0df730ad13bb9p-63L, -0xb795b494f8248a8bp-134L},
    {0xfa83b2db722a033ap-63L, 0xf84b762862baff99p-128L},
    {0xfd3e0c0cf486c175p-63L, -0xf5818b4d9c3e23fap-128L},
}};
// ln(i / 256) for i = 181 … 363 (the reduced arguments' nearest 256ths), as above.
constexpr int LogTableFirst = 181;
constexpr std::array<std::array<long double, 2>, 183> LogTable = {{
    {-0xb1801859d56249dcp-65L, -0xc6728fffcca3ce6ap-132L},
    {-0xaeadeefacaf97d35p-65L, -0xfbadcd11d7627605p-130L},
    {-0xabdfba9e468fd6f7p-65L, 0x8d15f88b631942cdp-133L},
    {-0xa9157039c51ebe71p-65L, 0xfd36714d2f2bbbeep-130L},
    {-0xa64f04f0b961df77p-65L, 0xd856c51e9751ef08p-132L},
    {-0xa38c6e138e20d832p-65L, 0x967d675222280cd9p-133L},
    {-0xa0cda11eaf46390ep-65L, 0x89b78fb18dce4904p-130L},
    {-0x9e1293b9998c1daap-65L, -0xb606bd5c4e750abep-130L},
    {-0x9b5b3bb5f088b767p-65L, 0x9e1d1070b1b5076cp-131L},
    {-0x98a78f0e9ae71d85p-65L, -0xb37b0d1e11c1e0e5p-131L},
    {-0x95f783e6e49a9cfap-65L, -0x94a009e7de0c6626p-130L},
    {-0x934b1089a6dc93c2p-65L, 0x82913127eaac7abap-131L},
    {-0x90a22b6875c6a1f8p-65L, 0xa2dca28b3ec6ef12p-130L},
    {-0x8dfccb1ad35ca6edp-65L, -0xa28f7b6dbb95eb39p-130L},
    {-0x8b5ae65d67db9acep-65L, 0x85ae97ed95a74665p-133L},
    {-0x88bc74113f23def2p-65L, 0xc74be038d217e1c4p-130L},
    {-0x86216b3b0b17188bp-65L, -0xb1e757447b9078edp-132L},
    {-0x8389c3026ac3139bp-65L, -0xc5bb53a44e1f43e8p-130L},
    {-0x80f572b1363487bap-65L, 0xa42f4a4cb862a0bbp-133L},
    {-0xfcc8e3659d9bcbedp-66L, 0xd7cc833faf3927c5p-132L},
    {-0xf7ad6f26e7ff2ef7p-66L, -0xa9a4471eebf2d361p-131L},
    {-0xf29877ff38809091p-66L, -0xec083e8608325249p-132L},
    {-0xed89ed86a44a01aap-66L, -0x8ea4fcb65c418bd6p-133L},
    {-0xe881bf932af3dac1p-66L, 0xeb6dedc72ef07f01p-132L},
    {-0xe37fde37807b84e3p-66L, -0x9d34ea16d6d0f03ap-131L},
    {-0xde8439c1dec56877p-66L, -0x9aafb528b6ba1555p-131L},
    {-0xd98ec2bade71e539p-66L, -0xb1531e55acb7dd35p-131L},
    {-0xd49f69e456cf1b79p-66L, -0xbea77a5c80dccdcfp-131L},
    {-0xcfb6203844b3209bp-66L, 0xbcd3f4330218fa50p-132L},
    {-0xcad2d6e7b80bf914p-66L, -0xb141fede8f42fda7p-132L},
    {-0xc5f57f59c7f46156p-66L, 0xaae92cd0b7fa81a0p-131L},
    {-0xc11e0b2a8d1e0ddcp-66L, 0xcb39c2f9e059edf8p-131L},
    {-0xbc4c6c2a226399f0p-66L, 0xe1228609bfd2b78fp-131L},
    {-0xb780945bab55dce4p-66L, -0xd31ef0f4c9d43f7ap-132L},
    {-0xb2ba75f46099cf8bp-66L, -0xb0f0b9de412be9e0p-132L},
    {-0xadfa035aa1ed8fdcp-66L, -0xa4bb3f20818b6961p-133L},
    {-0xa93f2f250dac67d2p-66L, 0xd4b411cadfead482p-132L},
    {-0xa489ec199dab06f3p-66L, 0xac09261e2697dc91p-131L},
    {-0x9fda2d2cc9465c4fp-66L, -0xcae5597d4d546077p-136L},
    {-0x9b2fe580ac80b17dp-66L, -0x8234b72895950e10p-131L},
    {-0x968b08643409ceb6p-66L, -0xcb81b4a0d4110908p-131L},
    {-0x91eb89524e100d24p-66L, 0xe05841475a53030ap-131L},
    {-0x8d515bf11fb94f1dp-66L, 0xef1d9b2ef7e68680p-131L},
    {-0x88bc74113f23def2p-66L, 0xc74be038d217e1c4p-131L},
    {-0x842cc5acf1d03445p-66L, -0xff66fd40cdcb04bfp-133L},
    {-0xff4489cedeab2ca7p-67L, 0xfa10afc9c9b5b84fp-133L},
    {-0xf639cc185088fe5dp-67L, -0x80cdd0fe581ee67fp-132L},
    {-0xed393b1c22351280p-67L, -0xfd38b9980c5f557ep-133L},
    {-0xe442c00de2591b47p-67L, -0xcb559a6705e66891p-134L},
    {-0xdb56446d6ad8df00p-67L, 0xafdda394b3e33916p-132L},
    {-0xd273b2058de1bd49p-67L, -0x8d77f06f69a6418cp-132L},
    {-0xc99af2eaca4c4571p-67L, 0xa85704ccb6bdda33p-134L},
    {-0xc0cbf17a071f80ddp-67L, 0xd2004112bd706679p-136L},
    {-0xb8069857560707a3p-67L, -0xd4cef69917d845c2p-132L},
    {-0xaf4ad26cbc8e5be7p-67L, -0xe8b8b88a14ff0cdap-135L},
    {-0xa6988ae903f562edp-67L, -0xfa163c2165ece9a5p-133L},
    {-0x9defad3e8f73217bp-67L, 0xd125894974126beap-132L},
    {-0x9550252238bd245dp-67L, -0x8b1cb4170238b2eap-132L},
    {-0x8cb9de8a32ab368bp-67L, 0xb06cf4d59eb75d5bp-132L},
    {-0x842cc5acf1d03445p-67L, -0xff66fd40cdcb04bfp-134L},
    {-0xf7518e0035c3dd83p-68L, -0xc0db121264f15271p-133L},
    {-0xe65b9e6eed965c37p-68L, 0xfb0500efd394ffd2p-135L},
    {-0xd5779687d887e0d2p-68L, 0xac44bd1f52374256p-133L},
    {-0xc4a550a4fd9a19a9p-68L, 0x82d133ebb86757e6p-133L},
    {-0xb3e4a796a5dac208p-68L, -0x9f3282f301b0be49p-134L},
    {-0xa33576a16f1f4c64p-68L, -0xa4202d7b209b92d0p-133L},
    {-0x9297997c68c1f4d7p-68L, -0x86d9ea6ea11de838p-139L},
    {-0x820aec4f3a222381p-68L, 0x8c38a2b2777621f2p-133L},
    {-0xe31e9760a5578c64p-69L, 0xc29a1af619c79472p-138L},
    {-0xc24929464655f45dp-69L, 0x96830cfd336b890bp-135L},
    {-0xa195492cc06604e6p-69L, -0x9431bfef9b695cb8p-134L},
    {-0x8102b2c49ac23a50p-69L, 0xdc5efa4638446591p-134L},
    {-0xc122451c45155105p-70L, 0x9d3d901ecbffa988p-135L},
    {-0x8080abac46f38946p-70L, -0xcc5a82f9da00f48cp-135L},
    {-0x80402acac459abf3p-71L, 0xce3984e4c4990baep-137L},
    {0.0L, 0.0L},
    {0xff805515885e0250p-72L, 0x86b569b4d4b7691ap-137L},
    {0xff015358833c47e2p-71L, -0x896fc6e23d7d2d4cp-136L},
    {0xbee23afc0853b6e9p-70L, 0xa25e0b0837cd4285p-136L},
    {0xfe054587e01f1e7dp-70L, -0x92c59642a1549054p-138L},
    {0x9e75221a352ba77ap-69L, -0xb5a902b3a1bcce5fp-134L},
    {0xbdc8d83ead88d549p-69L, 0xfea98e2d7803b9aap-135L},
    {0xdcfe013d7c8cbfdfp-69L, -0xb9a48a77219e6002p-134L},
    {0xfc14d873c1980268p-69L, -0xe07d87086eb028a9p-135L},
    {0x8d86cc491ecbfe16p-68L, 0xa2eec8a76fd04a9ap-133L},
    {0x9cf43dcff5eafd48p-68L, 0xad90155c8a72355fp-136L},
    {0xac52dd7e4726a463p-68L, 0xa8f52c7523766025p-133L},
    {0xbba2c7b196e7e232p-68L, -0xb0d5e11b5a7d386dp-133L},
    {0xcae41876471f5bebp-68L, 0x83a01482fc661f10p-133L},
    {0xda16eb88cb8df614p-68L, 0xd14c7d9f6cdd2958p-133L},
    {0xe93b5c56d85a908fp-68L, 0xf14c95ff51c73b32p-135L},
    {0xf85186008b15330cp-68L, -0xcda3a4453343b396p-135L},
    {0x83acc1acc7238981p-67L, -0x96b330ee9202ef5bp-133L},
    {0x8b29b7751bd70743p-67L, 0x9705cf74c9791b69p-134L},
    {0x929fb17850a0b7c8p-67L, -0x92cb1fe267eba588p-133L},
    {0x9a0ebcb0de8e8495p-67L, -0xcf913df65d915fbdp-133L},
    {0xa176e5f5323781dep-67L, -0xac1b299a4db45cd1p-133L},
    {0xa8d839f830c1fb49p-67L, 0xf1cd0d45f22b0979p-133L},
    {0xb032c549ba861d8fp-67L, -0x8b1d8436d31cc95cp-135L},
    {0xb78694572b5a5cdfp-67L, 0x93373da336c819cap-133L},
    {0xbed3b36bd8966422p-67L, 0x9019135f67b422bap-133L},
    {0xc61a2eb18cd907adp-67L, 0xcb42a65edab43570p-132L},
    {0xcd5a1231019d66dfp-67L, 0xcc3c7cf62e3c895ap-132L},
    {0xd49369d256ab1b28p-67L, 0xbd22a9c3aa4c79aap-132L},
    {0xdbc6415d876d0842p-67L, 0xf19e064fc4127a76p-134L},
    {0xe2f2a47ade3a18afp-67L, -0x9e8107e9e4e89627p-132L},
    {0xea189eb3659aeaf2p-67L, 0xdd951d90fa2412b2p-134L},
    {0xf1383b7157972f4fp-67L, 0xa87ffe1fe9e155dcp-132L},
    {0xf85186008b15330cp-67L, -0xcda3a4453343b396p-134L},
    {0xff64898edf55d551p-67L, 0xe5199f9324e3bfe9p-132L},
    {0x8338a89652cb7151p-66L, -0xe6e051e6d9cf4c7ap-132L},
    {0x86bbf3e68472cb35p-66L, -0x88e85bf3d5171dbep-131L},
    {0x8a3c2c233a156345p-66L, 0x813e3a7f0737b267p-133L},
    {0x8db956a97b3d0148p-66L, 0xc08d1cb35ce7e779p-132L},
    {0x913378c852d65bebp-66L, -0xe1039fd85de115bbp-131L},
    {0x94aa97c0ffa91a60p-66L, 0xbb8e203edf4d10a0p-132L},
    {0x981eb8c723fe97f5p-66L, -0xb9c7d96091fa579dp-131L},
    {0x9b8fe100f47ba1dep-66L, 0xd96c55e313f97410p-131L},
    {0x9efe158766314e55p-66L, -0xea39f60405db40f0p-132L},
    {0xa2695b665be8f33fp-66L, -0xc26af0781e1f3beap-131L},
    {0xa5d1b79cd2af2ad1p-66L, 0xc0de61b3aafefb40p-132L},
    {0xa9372f1d0da1bd17p-66L, 0x803adc796334db7ap-132L},
    {0xac99c6ccc1042e9ap-66L, 0xb7555d4a0c560e1fp-132L},
    {0xaff983853c9e9e44p-66L, -0xc1df5f8dedc45019p-131L},
    {0xb3566a13956a86f7p-66L, -0xe4e1ea8b2602ac28p-138L},
    {0xb6b07f38ce90e46bp-66L, -0xb89a3b345e43904cp-131L},
    {0xba07c7aa01bd264ep-66L, -0xc80c55099b685f4bp-131L},
    {0xbd5c481086c848dfp-66L, 0xdacb5a8182019200p-133L},
    {0xc0ae050a1abf56b4p-66L, 0xdbfc62fd4e286b7cp-133L},
    {0xc3fd032906488481p-66L, 0x9017dc9977ad2ab8p-139L},
    {0xc74946f4436a0553p-66L, -0xec28d2b3b7f8fcbcp-132L},
    {0xca92d4e7a2b5a3b2p-66L, 0x983a9c5c4b3b1328p-134L},
    {0xcdd9b173efdc1aafp-66L, -0x87383ff07cf6bc37p-131L},
    {0xd11de0ff15ab18cap-66L, -0x8ee4f856673d81c1p-131L},
    {0xd45f67e44178c617p-66L, 0xf21b9cf1854562c1p-132L},
    {0xd79e4a7405ff96c6p-66L, 0xe601937ccf5cbb3bp-131L},
    {0xdada8cf47dad2374p-66L, 0x9ff706786813dcf0p-131L},
    {0xde1433a16c66b150p-66L, -0xc62ede3c2ac3c3a8p-132L},
    {0xe14b42ac60c60518p-66L, 0x8471d70125403e02p-131L},
    {0xe47fbe3cd4d10d61p-66L, 0xbb03de5ff734495cp-132L},
    {0xe7b1aa704e2ee247p-66L, 0xd03eaadb4ab420eep-132L},
    {0xeae10b5a7ddc8addp-66L, -0xef29a06caff8f0e5p-131L},
    {0xee0de5055f63eb07p-66L, -0xceb999d240f88b53p-131L},
    {0xf1383b7157972f4fp-66L, 0xa87ffe1fe9e155dcp-131L},
    {0xf460129552d2ff49p-66L, -0xe8e6ff226a211c9bp-137L},
    {0xf7856e5ee2c9b291p-66L, -0xe435791ef9bd60a6p-132L},
    {0xfaa852b25bd9b839p-66L, -0x82480bf9cf23f33bp-131L},
    {0xfdc8c36af1f1546bp-66L, -0xab993c86b2d35f6ep-131L},
    {0x8073622d6a80e634p-65L, 0xd52e01202a62c0e1p-130L},
    {0x82012ca5a68206d7p-65L, 0x9ef42d7ee95e4447p-132L},
    {0x838dc2fe6ac868e9p-65L, -0x8f80684217fdfe6cp-130L},
    {0x851927139c871afcp-65L, -0xc085fe78ff3c75c8p-130L},
    {0x86a35abcd5ba5904p-65L, -0x9bf1e1a136d19985p-132L},
    {0x882c5fcd7256a8c5p-65L, -0xbea96699c60f598dp-135L},
    {0x89b438149d4582f7p-65L, -0xceb38916db05296dp-131L},
    {0x8b3ae55d5d30701dp-65L, -0xce0aa3be4747dc10p-132L},
    {0x8cc0696ea11b7b3ap-65L, 0xf46c393451a714ccp-130L},
    {0x8e44c60b4ccfd7dep-65L, 0xd1cea8071dde19dcp-131L},
    {0x8fc7fcf24517946cp-65L, 0x8197ced3e58cf23ep-134L},
    {0x914a0fde7bcb2d12p-65L, 0xa14f69d750cbd2eap-132L},
    {0x92cb0086fbb1cf78p-65L, 0x893a8f8a1623059cp-130L},
    {0x944ad09ef4351af6p-65L, -0xb6cfb03efc69d296p-130L},
    {0x95c981d5c4e924edp-65L, 0xa5013d6a95df5ac7p-131L},
    {0x974715d708e984e1p-65L, 0xcc91a85081b3cdeep-130L},
    {0x98c38e4aa20c27d6p-65L, -0xd662604d9bca3341p-131L},
    {0x9a3eecd4c3eaa6b2p-65L, 0xace9fdb9821ee511p-131L},
    {0x9bb93315fec2d793p-65L, -0xb14ec08bef350de5p-130L},
    {0x9d3262ab4a2f4e39p-65L, 0xf35cd740d08df5bdp-130L},
    {0x9eaa7d2e0fb87c3ap-65L, -0x9971a8726336eb0dp-130L},
    {0xa0218434353f1de8p-65L, 0xc127df4c64a61590p-130L},
    {0xa197795027409dadp-65L, -0x98b8ad6481a7f2adp-131L},
    {0xa30c5e10e2f613e8p-65L, 0xb7b37b33c734415ep-130L},
    {0xa4803402004e8660p-65L, 0xf2f83a209045b21ap-135L},
    {0xa5f2fcabbbc506dap-65L, 0xc9949f6fd8647ae5p-130L},
    {0xa764b99300134d7bp-65L, -0xa1f65df7179fcf3ep-130L},
    {0xa8d56c396fc1684ep-65L, 0x93d60cfaaf188ea8p-130L},
    {0xaa45161d6e93167ep-65L, 0xc61039ee4493eb5fp-130L},
    {0xabb3b8ba2ad362a5p-65L, -0xa926be4cfa17f83ap-131L},
    {0xad215587a67f0ce3p-65L, -0xf2df7ba68f2906a3p-130L},
    {0xae8dedfac04e5284p-65L, 0xd8e0f71ff84567cep-130L},
    {0xaff983853c9e9e44p-65L, -0xc1df5f8dedc45019p-130L},
    {0xb1641795ce3ca97bp-65L, 0xf5f22a601ca2e722p-130L},
    {0xb2cdab981f0f940fp-65L, -0x9ea0e208f8827fcfp-131L},
}};
constexpr long double Ln2Hi = 0x162e42fefa39efp-53L;
constexpr long double Ln2Lo = 0xd5e4f1d9cc01f97bp-119L;
constexpr long double Ln2By64Hi = 0x58b90bfbe8e7p-53L;
constexpr long double Ln2By64Lo = 0xbcd5e4f1d9cc01f9p-117L;
constexpr long double SixtyFourByLn2 = 0xb8aa3b295c17f0bcp-57L;


// A value as the unevaluated sum hi + lo of two long doubles, |lo| at most an ulp of hi: about
// 128 bits.
struct Pair {
    long double hi;
    long double lo;
};

// a + b exactly, for any a and b.
inline Pair TwoSum(long double a, long double b) {
    const long double sum = a + b;
    const long double bPart = sum - a;
    return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// a + b exactly, for |a| ≥ |b| or a = 0.
inline Pair FastTwoSum(long double a, long double b) {
    const long double sum = a + b;
    return {sum, b - (sum - a)};
}

// Veltkamp's split: the high half of the significand of a, `bits` bits fewer than its 64, with
// a − high exact.
inline long double HighPart(long double a, int bits) {
    const long double factor = static_cast<long double>(std::uint64_t{1} << bits) + 1;
    const long double scaled = a * factor;
    return scaled - (scaled - a);
}

// 2^k for k within the normal doubles' exponents, built from its bits.
inline double PowerOfTwo(int k) {
    const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
    double result = 0;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// The bits of a double, and a double from its bits: moves between registers, where the 80-bit
// format would go through memory.
inline std::uint64_t BitsOf(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double FromBits(std::uint64_t bits) {
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

constexpr std::uint64_t FractionBits = (std::uint64_t{1} << 52) - 1;

// Under an emulator that carries long double at double precision (valgrind does), or with the
// x87 precision control lowered, the estimates have no bits to spare: MPFR then decides.
bool ExtendedIsFull() {
    volatile long double one = 1;
    return one + 0x1p-63L != one;
}

// Asked once, at start-up: the precision does not change while the program runs.
const bool FullExtended = ExtendedIsFull();

// An estimate within Bound units in the last place of its 64-bit significand of the exact
// value, and more than Margin units from the midpoint between two doubles, rounds to the double
// that the exact value rounds to. Bound comes from the error analysis of each estimate: the
// 80-bit power, left for large powers of ratios near 1, is within 2 units, the rounding of
// y·ln x carried through the exponential (measured against MPFR at 256 bits on 400 000
// arguments: 1.92). Margin is twice that; the tests compare every function with MPFR, near the
// boundaries too.
constexpr long double Margin = 4;

// The double nearest the estimate when it is far enough from a rounding boundary, and inside the
// normal doubles, where the grids of double and long double line up bit for bit.
inline bool Rounded(long double estimate, double& result) {
    const long double magnitude = std::fabs(estimate);
    if (!(magnitude > 0x1p-1021L && magnitude < 0x1p1023L)) {
        return false;
    }
    const double nearest = static_cast<double>(estimate);
    const std::uint64_t bits = BitsOf(nearest);
    // The last place of the doubles about the estimate: below a power of two, the lower one's.
    long double unit = FromBits(bits & ~FractionBits & ~(std::uint64_t{1} << 63)) * 0x1p-52L;
    if ((bits & FractionBits) == 0 && magnitude < std::fabs(static_cast<long double>(nearest))) {
        unit /= 2;
    }
    // Exact: the two are within a last place of each other. A 64-bit last place is unit/2048.
    const long double off = std::fabs(estimate - nearest);
    if (std::fabs(off - unit / 2) <= Margin * unit / 2048) {
        return false;
    }
    result = nearest;
    return true;
}

// The series below in Estrin's order, pairs of terms joined by powers of the argument, so that
// the x87's additions and multiplications overlap instead of waiting for each other; every term
// is below the one before, so the rounding errors stay those of Horner's order.

// ln(1 + u) − u for |u| < 2^-8.5, to 2^-64 of itself: the Taylor series to u^10, whose next
// term is below 2^-93 of u.
inline long double Log1pTail(long double u) {
    const long double u2 = u * u;
    const long double u4 = u2 * u2;
    const long double low = (-1.0L / 2 + u * (1.0L / 3)) + u2 * (-1.0L / 4 + u * (1.0L / 5));
    const long double high = (-1.0L / 6 + u * (1.0L / 7)) + u2 * (-1.0L / 8 + u * (1.0L / 9));
    return u2 * (low + u4 * (high + u4 * (-1.0L / 10)));
}

// e^r − 1 for |r| ≤ ln 2/128 (and a little more), to 2^-64 of itself: the Taylor series to
// r^8, whose next term is below 2^-75 of r.
inline long double Expm1Small(long double r) {
    const long double r2 = r * r;
    const long double r4 = r2 * r2;
    const long double low = (1.0L / 2 + r * (1.0L / 6)) + r2 * (1.0L / 24 + r * (1.0L / 120));
    const long double high = (1.0L / 720 + r * (1.0L / 5040)) + r2 * (1.0L / 40320);
    return r + r2 * (low + r4 * high);
}

// 256/i for i = 181 … 363, rounded once (the compiler's constant arithmetic is exact).
constexpr std::array<long double, 183> Reciprocals = [] {
    std::array<long double, 183> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = 256.0L / static_cast<long double>(i + LogTableFirst);
    }
    return values;
}();

// ln a + extra for a positive finite double a and |extra| < 2^-52, as hi + lo within 2^-80 of
// the result (2^-72 where the result is below 2^-8.5 and a not within 2^-9 of 1).
// a = 2^e · m with m within 0.71 … 1.42, F = i/256 the nearest 256th to m, m = F · (1 + u), and
// ln a = e ln 2 + ln F + ln(1 + u): m − F is exact, u ≈ (m − F)/F is rounded once and its
// rounding error is recovered exactly, so the only errors are the tail's and the tables'.
[[gnu::always_inline]] inline Pair LogKernel(double a, long double extra) {
    std::uint64_t bits = BitsOf(a);
    int e = 0;
    if (bits >> 52 == 0) {
        bits = BitsOf(a * 0x1p54);
        e = -54;
    }
    e += static_cast<int>(bits >> 52) - 1023;
    // The significand in 1 … 2, and halved above 363.5/256; the nearest 256th rounded from one
    // bit more.
    const std::uint64_t fraction = bits & FractionBits;
    std::uint64_t index = 256 + (((fraction >> 43) + 1) >> 1);
    std::uint64_t mBits = fraction | (std::uint64_t{1023} << 52);
    if (index > 363) {
        index = 128 + (((fraction >> 44) + 1) >> 1);
        mBits = fraction | (std::uint64_t{1022} << 52);
        ++e;
    }
    const long double m = FromBits(mBits);
    const std::size_t row = index - LogTableFirst;
    const long double f = static_cast<long double>(static_cast<int>(index)) / 256;
    const long double d = m - f;
    const long double u = d * Reciprocals[row];
    // d − u·f exactly: f has 9 bits, so the products of f with the two halves of u are exact,
    // and each difference is of two numbers within a factor 2 of each other.
    const long double uHigh = HighPart(u, 9);
    const long double uLow = u - uHigh;
    const long double remainder = (d - uHigh * f) - uLow * f;
    const long double correction = remainder * Reciprocals[row];
    const std::array<long double, 2>& logF = LogTable[row];
    const long double ee = e;
    const Pair first = TwoSum(ee * Ln2Hi, logF[0]);
    const Pair second = TwoSum(first.hi, u);
    const long double lo =
        first.lo + second.lo +
        (ee * Ln2Lo + logF[1] + extra + (correction - correction * u) + Log1pTail(u));
    return FastTwoSum(second.hi, lo);
}

// The logarithms again, in double-double on SSE2: on the x87 the kernel above takes some 100 ns,
// its additions and multiplications being slow ones; this takes a fraction of that, at an error
// below 2^-66 of the result (see LogKernelDouble), well inside the rounding test's margin.

// A value as the unevaluated sum hi + lo of two doubles, |lo| at most half an ulp of hi.
struct DoublePair {
    double hi;
    double lo;
};

inline DoublePair TwoSumDouble(double a, double b) {
    const double sum = a + b;
    const double bPart = sum - a;
    return {sum, (a - (sum - bPart)) + (b - bPart)};
}

inline DoublePair FastTwoSumDouble(double a, double b) {
    const double sum = a + b;
    return {sum, b - (sum - a)};
}

// Veltkamp's split of a double: the high `53 - bits` bits, with a − high exact.
inline double HighPartDouble(double a, int bits) {
    const double factor = static_cast<double>(std::uint64_t{1} << bits) + 1;
    const double scaled = a * factor;
    return scaled - (scaled - a);
}

// a · b exactly (Dekker), for products far from overflow and underflow. Written without a fused
// multiply-add, which the x86-64 baseline lacks: the compiler cannot contract it there.
inline DoublePair TwoProductDouble(double a, double b) {
    const double product = a * b;
    const double a1 = HighPartDouble(a, 27);
    const double a2 = a - a1;
    const double b1 = HighPartDouble(b, 27);
    const double b2 = b - b1;
    return {product, ((a1 * b1 - product) + a1 * b2 + a2 * b1) + a2 * b2};
}

// ln(i / 256) as the double nearest it and the double nearest the rest, from the table above.
constexpr std::array<std::array<double, 2>, 183> LogTableDouble = [] {
    std::array<std::array<double, 2>, 183> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto hi = static_cast<double>(LogTable[i][0]);
        values[i] = {hi, static_cast<double>((LogTable[i][0] - hi) + LogTable[i][1])};
    }
    return values;
}();

// 256/i rounded to double.
constexpr std::array<double, 183> ReciprocalsDouble = [] {
    std::array<double, 183> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = 256.0 / static_cast<double>(i + LogTableFirst);
    }
    return values;
}();

// ln 2 to 40 bits, so that its product with any exponent of a double is exact, and the rest.
constexpr double Ln2HiDouble = 0x1.62e42fefa2000p-1;
constexpr double Ln2LoDouble = 0x1.9ef35793c7673p-41;

// ln a + extra for a positive finite double a ≠ 1 and |extra| ≤ 2^-52, as hi + lo. The same
// reduction as LogKernel: a = 2^e · F · (1 + u), u = uh + ul with |u| ≤ 2^-8.5, uh rounded and
// ul its rest (within 2^-104 of u: d − uh·F is exact, as there). ln(1 + u) = u − u²/2 + u³·P(u),
// the square exact in a pair and the series from u³ on in double (to u^10, its next term below
// 2^-85 of u), whose rounding is within 2^-68.6 of u. The large terms are summed in pairs, the
// small ones, each within 2^-17 of u or 2^-52 of the result, in double. With |u| at most 2^0.5
// of the result wherever e or F is not 1, the error is below 2^-66 of the result (measured
// against MPFR at 300 bits on 400 000 arguments of each kind the tests draw: at most 0.0071
// units of the 64-bit last place, 2^-70 of the result).
[[gnu::always_inline]] inline DoublePair LogKernelDouble(double a, double extra) {
    std::uint64_t bits = BitsOf(a);
    int e = 0;
    if (bits >> 52 == 0) {
        bits = BitsOf(a * 0x1p54);
        e = -54;
    }
    e += static_cast<int>(bits >> 52) - 1023;
    const std::uint64_t fraction = bits & FractionBits;
    std::uint64_t index = 256 + (((fraction >> 43) + 1) >> 1);
    std::uint64_t mBits = fraction | (std::uint64_t{1023} << 52);
    if (index > 363) {
        index = 128 + (((fraction >> 44) + 1) >> 1);
        mBits = fraction | (std::uint64_t{1022} << 52);
        ++e;
    }
    const double m = FromBits(mBits);
    const std::size_t row = index - LogTableFirst;
    const double f = static_cast<double>(static_cast<int>(index)) / 256;
    const double d = m - f;
    const double uh = d * ReciprocalsDouble[row];
    // d − uh·f exactly: f has 9 bits, the high part of uh 44.
    const double uHigh = HighPartDouble(uh, 9);
    const double uLow = uh - uHigh;
    const double remainder = (d - uHigh * f) - uLow * f;
    const double ul = remainder * ReciprocalsDouble[row];
    const DoublePair square = TwoProductDouble(uh, uh);
    const double u2 = square.hi;
    const double u4 = u2 * u2;
    const double low = (1.0 / 3 - uh * (1.0 / 4)) + u2 * (1.0 / 5 - uh * (1.0 / 6));
    const double high = (1.0 / 7 - uh * (1.0 / 8)) + u2 * (1.0 / 9 - uh * (1.0 / 10));
    const double series = (u2 * uh) * (low + u4 * high);
    const std::array<double, 2>& logF = LogTableDouble[row];
    const double ee = e;
    const DoublePair first = TwoSumDouble(ee * Ln2HiDouble, logF[0]);
    const DoublePair second = TwoSumDouble(first.hi, uh);
    const DoublePair third = TwoSumDouble(second.hi, -0.5 * square.hi);
    const double lo = (first.lo + second.lo + third.lo) +
                      (ee * Ln2LoDouble + logF[1] + extra + (ul - uh * ul) - 0.5 * square.lo +
                       series);
    return FastTwoSumDouble(third.hi, lo);
}

// The double-double estimates are within about a unit of a 64-bit last place (the power's bound;
// expm1's is half a unit, the logarithms' and exp's a quarter), so their margin is twice that:
// half as many arguments go to MPFR as with the 80-bit estimates' 4.
constexpr double PairMargin = 2;

// The rounding test of Rounded for an estimate hi + lo with hi the double nearest it: how far the
// estimate lies from the midpoint on lo's side, against PairMargin units of a 64-bit last place.
inline bool RoundedPair(DoublePair estimate, double& result) {
    const double magnitude = std::fabs(estimate.hi);
    if (!(magnitude > 0x1p-1021 && magnitude < 0x1p1023)) {
        return false;
    }
    const std::uint64_t bits = BitsOf(estimate.hi);
    double unit = FromBits(bits & ~FractionBits & ~(std::uint64_t{1} << 63)) * 0x1p-52;
    // Toward zero from a power of two, the gap is half as wide.
    if ((bits & FractionBits) == 0 && (estimate.lo < 0) != (estimate.hi < 0) && estimate.lo != 0) {
        unit /= 2;
    }
    if (unit / 2 - std::fabs(estimate.lo) <= PairMargin * unit / 2048) {
        return false;
    }
    result = estimate.hi;
    return true;
}

// e^(hi + lo) for |hi| < 2^62 and |lo| within an ulp of hi, as long double within 0.6 units in
// its last place, scaled by 2^m as a separate factor so that no overflow occurs on the way:
// hi + lo = k·ln 2/64 + r, k = 64m + j, e^(hi + lo) = 2^m · 2^(j/64) · e^r.
struct Scaled {
    long double power; // 2^m, as the product of two doubles
    long double power2;
    long double table; // 2^(j/64), high part
    long double tableLow;
    long double expm1R; // e^r − 1
};

// For |hi| < 2^50.
inline Scaled ExpKernel(long double hi, long double lo) {
    // k, the nearest integer to hi·64/ln 2 or one next to it, in double; r then stays within
    // ln 2/128 and a little.
    constexpr double shifter = 0x1.8p52;
    const double shifted = static_cast<double>(hi) * static_cast<double>(SixtyFourByLn2) + shifter;
    const auto whole = static_cast<std::int64_t>(BitsOf(shifted) - BitsOf(shifter));
    const long double k = shifted - shifter;
    // Exact: k·Ln2By64Hi has at most 64 bits and lies within 2^-7 of hi.
    const long double rHigh = hi - k * Ln2By64Hi;
    const long double r = rHigh + (lo - k * Ln2By64Lo);
    const auto j = static_cast<std::size_t>(whole & 63);
    const auto m = static_cast<int>((whole - static_cast<std::int64_t>(j)) / 64);
    const int half = m / 2;
    return {PowerOfTwo(half), PowerOfTwo(m - half), ExpTable[j][0], ExpTable[j][1],
            Expm1Small(r)};
}

inline long double ExpValue(const Scaled& s) {
    return s.power * (s.table + (s.tableLow + s.table * s.expm1R)) * s.power2;
}

// e^x in double-double, as the logarithms above: x = k·ln 2/64 + r with k = 64m + j, r as a pair
// (ln 2/64 to 34 bits, whose product with any k here is exact, and the rest), |r| ≤ 2^-7.5;
// e^r − 1 = r + r²/2 + r³·Q(r), the square exact in a pair, the series from r³ on in double (to
// r^9, its next term below 2^-80). 2^(j/64)·e^r is within 2^-66 of itself (measured against
// MPFR on 400 000 arguments within ±30 and as many within ±709: at most 0.00036 units of the
// 64-bit last place); the caller scales it by 2^m.
constexpr double Ln2By64HiDouble = 0x1.62e42fef80000p-7;
constexpr double Ln2By64LoDouble = 0x1.1cf79abc9e3b4p-42;

constexpr std::array<std::array<double, 2>, 64> ExpTableDouble = [] {
    std::array<std::array<double, 2>, 64> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto hi = static_cast<double>(ExpTable[i][0]);
        values[i] = {hi, static_cast<double>((ExpTable[i][0] - hi) + ExpTable[i][1])};
    }
    return values;
}();

// x + xLow = k·ln 2/64 + r with k = 64m + j, and e^r − 1 as p.hi + p.lo (not renormalised: the
// low part within 2^-52 of the high one), for |x| < 746 and |xLow| within an ulp of x. The low
// part joins r's low part: its rounding there is below 2^-96.
struct ReducedExp {
    DoublePair p;
    std::size_t j;
    int m;
};

[[gnu::always_inline]] inline ReducedExp ReduceExpDouble(double x, double xLow) {
    constexpr double shifter = 0x1.8p52;
    const double shifted = x * static_cast<double>(SixtyFourByLn2) + shifter;
    const auto whole = static_cast<std::int64_t>(BitsOf(shifted) - BitsOf(shifter));
    const double k = shifted - shifter;
    const double rHigh = x - k * Ln2By64HiDouble;
    const DoublePair r = TwoSumDouble(rHigh, xLow - k * Ln2By64LoDouble);
    const DoublePair square = TwoProductDouble(r.hi, r.hi);
    const double r2 = square.hi;
    const double r4 = r2 * r2;
    const double low = (1.0 / 6 + r.hi * (1.0 / 24)) + r2 * (1.0 / 120 + r.hi * (1.0 / 720));
    const double high = (1.0 / 5040 + r.hi * (1.0 / 40320)) + r2 * (1.0 / 362880);
    const double series = (r2 * r.hi) * (low + r4 * high);
    const DoublePair p = FastTwoSumDouble(r.hi, 0.5 * square.hi);
    const double pLow = p.lo + r.lo + (0.5 * square.lo + r.hi * r.lo) + series;
    const auto j = static_cast<std::size_t>(whole & 63);
    return {{p.hi, pLow}, j, static_cast<int>((whole - static_cast<std::int64_t>(j)) / 64)};
}

struct ScaledDouble {
    DoublePair value; // 2^(j/64)·e^r, within 0.7 … 1.42
    int m;
};

// e^(x + xLow) for |x| < 746.
[[gnu::always_inline]] inline ScaledDouble ExpKernelDouble(double x, double xLow) {
    const ReducedExp e = ReduceExpDouble(x, xLow);
    const std::array<double, 2>& t = ExpTableDouble[e.j];
    // T·(1 + p): T·p.hi exactly, the rest rounded.
    const DoublePair product = TwoProductDouble(t[0], e.p.hi);
    const DoublePair sum = TwoSumDouble(t[0], product.hi);
    const double lo = sum.lo + (product.lo + t[0] * e.p.lo + t[1] + t[1] * e.p.hi);
    return {FastTwoSumDouble(sum.hi, lo), e.m};
}

// Beyond these the results are infinite or zero for sure; between them and the normal range,
// MPFR decides.
constexpr double OverflowFrom = 710;
constexpr double UnderflowBelow = -746;

// An exponential's value rounded before the scaling by 2^m, which is exact where the result is a
// normal double; false near a rounding boundary or outside the normal range.
bool RoundedAndScaled(const ScaledDouble& e, double& result) {
    double value = 0;
    if (!RoundedPair(e.value, value)) {
        return false;
    }
    const int half = e.m / 2;
    const double scaled = value * PowerOfTwo(half) * PowerOfTwo(e.m - half);
    if (!(scaled > 0x1p-1021 && scaled < 0x1p1023)) {
        return false;
    }
    result = scaled;
    return true;
}

} // namespace

bool FastExp(double x, double& result) {
    if (!(std::fabs(x) < OverflowFrom)) {
        return false;
    }
    return RoundedAndScaled(ExpKernelDouble(x, 0), result);
}

// e^x − 1 from the same reduction, in double-double. Where m is 0 or −1, 2^m·T − 1 is exact
// (2^m·T lies within 1/2 … 2 of 1) and the rest, 2^m·T·p with |r| ≤ |x|, carries the
// reduction's error relative to x: below 2^-68 of the result, however small (for |x| below
// ln 2/128, T = 1 and the result is p itself). Elsewhere |x| > 0.69, and e^x − 1 loses at most
// one bit to the subtraction of 1: below 2^-65 of the result, as exp's 2^-66 doubled.
bool FastExpm1(double x, double& result) {
    if (!(std::fabs(x) < OverflowFrom)) {
        return false;
    }
    if (x == 0) {
        result = x;
        return true;
    }
    const ReducedExp e = ReduceExpDouble(x, 0);
    const std::array<double, 2>& t = ExpTableDouble[e.j];
    const DoublePair product = TwoProductDouble(t[0], e.p.hi);
    const double rest = product.lo + t[0] * e.p.lo + t[1] * e.p.hi;
    DoublePair value{};
    if (e.m == 0 || e.m == -1) {
        const double scale = e.m == 0 ? 1.0 : 0.5;
        const DoublePair sum = TwoSumDouble(scale * t[0] - 1, scale * product.hi);
        value = FastTwoSumDouble(sum.hi, sum.lo + scale * (t[1] + rest));
    } else {
        // 2^m·T·(1 + p), its high part scaled exactly while the result is a normal double, then 1
        // taken off exactly.
        const DoublePair sum = TwoSumDouble(t[0], product.hi);
        const DoublePair power = FastTwoSumDouble(sum.hi, sum.lo + (t[1] + rest));
        const int half = e.m / 2;
        const double scale = PowerOfTwo(half) * PowerOfTwo(e.m - half);
        const DoublePair less = TwoSumDouble(scale * power.hi, -1);
        value = FastTwoSumDouble(less.hi, less.lo + scale * power.lo);
    }
    return RoundedPair(value, result);
}

// The logarithms' estimates are in double-double on SSE2.
bool FastLog(double x, double& result) {
    if (!(x > 0) || !std::isfinite(x)) {
        return false;
    }
    if (x == 1) {
        result = 0;
        return true;
    }
    return RoundedPair(LogKernelDouble(x, 0), result);
}

bool FastLog1p(double x, double& result) {
    if (!(x > -1) || !std::isfinite(x)) {
        return false;
    }
    if (x == 0) {
        result = x;
        return true;
    }
    // Below 2^-11 the series itself, x − x²/2 + x³·P(x), the square exact in a pair and the rest
    // in double (to x^8, its next term below 2^-88 of x): its rounding is within 2^-74 of x, and
    // so of the result. Above, ln(1 + x) = ln s + ln(1 + c/s) for s = 1 + x rounded to double
    // and c its exact rounding error, and ln(1 + c/s) is c/s to 2^-106.
    if (std::fabs(x) < 0x1p-11) {
        const DoublePair square = TwoProductDouble(x, x);
        const double x2 = square.hi;
        const double x4 = x2 * x2;
        const double series = (x2 * x) * (((1.0 / 3 - x * (1.0 / 4)) + x2 * (1.0 / 5 - x * (1.0 / 6))) +
                                          x4 * (1.0 / 7 - x * (1.0 / 8)));
        const DoublePair sum = FastTwoSumDouble(x, -0.5 * square.hi);
        return RoundedPair(FastTwoSumDouble(sum.hi, sum.lo + (series - 0.5 * square.lo)), result);
    }
    const double sum = 1 + x;
    const double error = std::fabs(x) <= 1 ? x - (sum - 1) : 1 - (sum - x);
    return RoundedPair(LogKernelDouble(sum, error / sum), result);
}

// x^y = e^w, w = y·ln x. LogKernelDouble's error is below 2^-66·min(|ln x|, 2^-9) + 2^-90·|ln x|
// (relative to ln x only where x is within 2^-9 of 1; elsewhere it is the series' rounding,
// within 2^-77 whatever the size of ln x, and the tables'). The product with y is exact in a pair
// (Dekker) but for y·lo, so w is within 2^-66·min(|w|, |y|/512) + 2^-89·|w| of itself, and
// e^w, exp's 2^-66 besides, within 2^-66·(1 + min(|w|, |y|/512)) + 2^-79. Taken where
// min(|w|, |y|/512) ≤ 3: at most 2^-64 of the result and 2^-79, a unit of a 64-bit last place
// and a little, half the rounding test's margin. The growth powers (|y| ≤ 1) and Boost's (half
// the degrees of freedom) are all inside; large powers of ratios near 1 are left to the 80-bit
// path, whose error is below 2 units there (see Margin), or, under valgrind, to MPFR.
constexpr double PowerQuickLimit = 3;

bool FastPow(double x, double y, double& result) {
    if (!(x > 0) || !std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    if (y == 0 || x == 1) {
        result = 1;
        return true;
    }
    const DoublePair log = LogKernelDouble(x, 0);
    const double estimate = y * log.hi;
    if (estimate >= OverflowFrom) {
        result = std::numeric_limits<double>::infinity();
        return true;
    }
    if (estimate < UnderflowBelow) {
        result = 0;
        return true;
    }
    if (std::fabs(estimate) <= PowerQuickLimit || std::fabs(y) <= PowerQuickLimit * 512) {
        // |y| < 2^63 here (|ln x| ≥ 2^-53 for x ≠ 1), so Dekker's split cannot overflow.
        const DoublePair product = TwoProductDouble(y, log.hi);
        const DoublePair w = FastTwoSumDouble(product.hi, product.lo + y * log.lo);
        const ScaledDouble e = ExpKernelDouble(w.hi, w.lo);
        return RoundedAndScaled(e, result);
    }
    if (!FullExtended) {
        return false;
    }
    // y · ln x as a pair of long doubles: the product of y with the high part exactly (Dekker, the
    // halves of both factors at most 32 bits), the low part's product rounded.
    const Pair extendedLog = LogKernel(x, 0);
    const long double yy = y;
    const long double product = yy * extendedLog.hi;
    const long double y1 = HighPart(yy, 32);
    const long double y2 = yy - y1;
    const long double l1 = HighPart(extendedLog.hi, 32);
    const long double l2 = extendedLog.hi - l1;
    const long double error = ((y1 * l1 - product) + y1 * l2 + y2 * l1) + y2 * l2;
    const Pair w = FastTwoSum(product, error + yy * extendedLog.lo);
    return Rounded(ExpValue(ExpKernel(w.hi, w.lo)), result);
}

double MpfrExp(double x) {
    return MpfrRounded(&MpfrLibrary::exp, x);
}
double MpfrExpm1(double x) {
    return MpfrRounded(&MpfrLibrary::expm1, x);
}
double MpfrLog(double x) {
    return MpfrRounded(&MpfrLibrary::log, x);
}
double MpfrLog1p(double x) {
    return MpfrRounded(&MpfrLibrary::log1p, x);
}
double MpfrPow(double x, double y) {
    return MpfrRounded(&MpfrLibrary::pow, x, y);
}
double MpfrSin(double x) {
    return MpfrRounded(&MpfrLibrary::sin, x);
}
double MpfrCos(double x) {
    return MpfrRounded(&MpfrLibrary::cos, x);
}
double MpfrAsin(double x) {
    return MpfrRounded(&MpfrLibrary::asin, x);
}
double MpfrAcos(double x) {
    return MpfrRounded(&MpfrLibrary::acos, x);
}
double MpfrAtan(double x) {
    return MpfrRounded(&MpfrLibrary::atan, x);
}

double PortableExp(double x) {
    double result = 0;
    return FastExp(x, result) ? result : MpfrExp(x);
}
double PortableExpm1(double x) {
    double result = 0;
    return FastExpm1(x, result) ? result : MpfrExpm1(x);
}
double PortableLog(double x) {
    double result = 0;
    return FastLog(x, result) ? result : MpfrLog(x);
}
double PortableLog1p(double x) {
    double result = 0;
    return FastLog1p(x, result) ? result : MpfrLog1p(x);
}
double PortablePow(double x, double y) {
    double result = 0;
    return FastPow(x, y, result) ? result : MpfrPow(x, y);
}
double PortableSin(double x) {
    return MpfrSin(x);
}
double PortableCos(double x) {
    return MpfrCos(x);
}
double PortableAsin(double x) {
    return MpfrAsin(x);
}
double PortableAcos(double x) {
    return MpfrAcos(x);
}
double PortableAtan(double x) {
    return MpfrAtan(x);
}

} // namespace trevian
