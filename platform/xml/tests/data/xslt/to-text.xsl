<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:key name="byYear" match="Akte" use="substring(@jahr, 1, 3)"/>
  <xsl:template match="Akte">
    <xsl:number level="any" format="i. "/>
    <xsl:value-of select="translate(., 'äöüß', 'AOUS')"/>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>
  <xsl:template match="/">
    <xsl:apply-templates select="//Akte"/>
    <xsl:value-of select="count(key('byYear', '192'))"/>
  </xsl:template>
</xsl:stylesheet>
