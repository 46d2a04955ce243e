<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:msxsl="urn:schemas-microsoft-com:xslt" exclude-result-prefixes="msxsl">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:variable name="items">
      <item>b</item><item>c</item><item>a</item>
    </xsl:variable>
    <xsl:for-each select="msxsl:node-set($items)/item">
      <xsl:sort select="."/>
      <xsl:value-of select="."/>,</xsl:for-each>
    <xsl:value-of select="count(msxsl:node-set($items)/item)"/>
    <xsl:text>;</xsl:text>
    <xsl:value-of select="msxsl:node-set('plain')"/>
    <xsl:text>;</xsl:text>
    <xsl:value-of select="function-available('msxsl:node-set')"/>
  </xsl:template>
</xsl:stylesheet>
