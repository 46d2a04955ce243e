#include "platform/oleaut.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Callers read and write these structures field by field and pass them to code
// that expects the Windows field order; the offsets pin that order.
TEST(OleautLayout, VariantFieldsLieWhereWindowsPutsThem)
{
    EXPECT_EQ(16u, sizeof(VARIANT));
    EXPECT_EQ(0u, offsetof(VARIANT, vt));
    EXPECT_EQ(8u, offsetof(VARIANT, lVal));
    EXPECT_EQ(8u, offsetof(VARIANT, bstrVal));
    EXPECT_EQ(0u, offsetof(VARIANT, decVal));

    // A DECIMAL in a VARIANT shares its first word with vt.
    VARIANT v;
    v.decVal.wReserved = 0;
    v.vt = VT_DECIMAL;
    EXPECT_EQ(VT_DECIMAL, v.decVal.wReserved);

    EXPECT_EQ(2u, offsetof(DECIMAL, scale));
    EXPECT_EQ(3u, offsetof(DECIMAL, sign));
    EXPECT_EQ(4u, offsetof(DECIMAL, Hi32));
    EXPECT_EQ(8u, offsetof(DECIMAL, Lo32));
    EXPECT_EQ(12u, offsetof(DECIMAL, Mid32));

    CY cy;
    cy.int64 = -2;
    EXPECT_EQ(0xFFFFFFFEu, cy.Lo);
    EXPECT_EQ(-1, cy.Hi);
}

TEST(OleautLayout, SafeArrayAndDispParams)
{
    EXPECT_EQ(0u, offsetof(SAFEARRAY, cDims));
    EXPECT_EQ(2u, offsetof(SAFEARRAY, fFeatures));
    EXPECT_EQ(4u, offsetof(SAFEARRAY, cbElements));
    EXPECT_EQ(8u, offsetof(SAFEARRAY, cLocks));
    EXPECT_EQ(16u, offsetof(SAFEARRAY, pvData));
    EXPECT_EQ(24u, offsetof(SAFEARRAY, rgsabound));
    EXPECT_EQ(8u, sizeof(SAFEARRAYBOUND));
    EXPECT_EQ(0u, offsetof(DISPPARAMS, rgvarg));
    EXPECT_EQ(16u, offsetof(DISPPARAMS, cArgs));
    EXPECT_EQ(20u, offsetof(DISPPARAMS, cNamedArgs));
}

} // namespace
