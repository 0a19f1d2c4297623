<info [240,320] name="Classic" author="Vocel team" comments="Default skin for 240 x 320 screens"/>
<panel [0,0,240,320] name="back" file="img\\back.bmp">
  <time [8,40] name="time" file="img\\digits.bmp" digits=[11,18] bold/>
  <slider [10,90,220,16] name="pos" file="img\\slider.bmp" src=[0,0,220,16] thumb="img\\thumb.bmp" alpha="img\\thumba.bmp"/>
  <level [10,120,220,8] name="level" file="img\\level.bmp"/>
  <button [10,140,40,40] name="Rec" file="img\\rec.bmp" alpha="img\\reca.bmp" down=[40,0,40,40]/>
  <button [60,140,40,40] name="Play" file="img\\play.bmp"/>
  <text [10,200,220,20] name="title" color=0xFFFFFF size=-12 align=1 font="Nina"/>
  <panel [0,230]>
    <sprite [0,0] name="anim" file="img\\anim.bmp" frames=8 speed=150/>
  </panel>
</panel>
<frame name="eq">
  <panel [0,0,240,160] file="img\\eq.bmp"/>
</frame>
