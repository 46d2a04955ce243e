<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:param name="title" select="'none'"/>
  <xsl:param name="count" select="0"/>
  <xsl:template match="/">
    <xsl:value-of select="concat('[', $title, '] ', $count * 2, ' ', $count + 0.5)"/>
  </xsl:template>
</xsl:stylesheet>
