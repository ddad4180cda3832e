<?php
// {} \write18{ls} & $x # 50% a_b ^ ~
echo "<script>alert(1)</script>";
?>
<p class="x">Größe	&amp; "q" €</p>

end
