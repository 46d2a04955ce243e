<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" indent="yes" encoding="ISO-8859-1"/>
  <xsl:template match="/Bestand">
    <Verzeichnis quelle="{@signatur}">
      <xsl:for-each select="Serie/Akte">
        <xsl:sort select="@jahr" data-type="number" order="descending"/>
        <Eintrag pos="{position()}" serie="{../@titel}">
          <xsl:value-of select="normalize-space(.)"/>
        </Eintrag>
      </xsl:for-each>
      <Summe><xsl:value-of select="format-number(sum(//@jahr) div count(//Akte), '#,##0.00')"/></Summe>
    </Verzeichnis>
  </xsl:template>
</xsl:stylesheet>
