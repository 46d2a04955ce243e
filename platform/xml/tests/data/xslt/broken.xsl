<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/">x</xsl:template>
  <xsl:template match="Akte[">y</xsl:template>
</xsl:stylesheet>
