<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/">
    <html><body>
      <h1><xsl:value-of select="/Bestand/@signatur"/></h1>
      <ul><xsl:apply-templates select="//Akte"/></ul>
      <br/>
    </body></html>
  </xsl:template>
  <xsl:template match="Akte"><li class="j{@jahr}"><xsl:copy-of select="node()"/></li></xsl:template>
</xsl:stylesheet>
